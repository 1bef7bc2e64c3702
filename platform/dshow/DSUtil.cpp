// Device enumeration over the simulated card, and pin lists.
#include "dshow/DSUtil.h"
#include "dshow/Filters.h"

using namespace pellumo::dshow;

namespace dspack {
namespace {

// Names one device by card, category and index; every bind builds a new filter from the stored
// name.
class DeviceMoniker final : public TComObject<IMoniker, IID_IMoniker> {
public:
    DeviceMoniker(std::shared_ptr<Card> card, DeviceCategory category, size_t index, std::wstring name)
        : FCard(std::move(card)), FCategory(category), FIndex(index), FName(std::move(name)) {}

    HRESULT BindToObject(void*, IMoniker*, REFIID riid, void** ppv) override {
        if (!ppv) return E_POINTER;
        *ppv = nullptr;
        // The current card's Check runs first, so a fault set for "bindtoobject" fails the bind
        // before any filter is made.
        const HRESULT fault = CurrentCard()->Check("bindtoobject");
        if (FAILED(fault)) return fault;
        ComPtr<IBaseFilter> filter = CreateDeviceFilter(FCard, FCategory, FName);
        return static_cast<SimFilter*>(filter.Get())->QueryDirect(riid, ppv);
    }
    // Devices of one name are still told apart, by their place on the card, as by their paths on Windows.
    HRESULT IsEqual(IMoniker* other) override {
        // The cast yields nil for nil, so it is harmless before the check; the name is not
        // compared.
        const auto* device = dynamic_cast<DeviceMoniker*>(other);
        if (!other) return E_INVALIDARG;
        return device && device->FCard == FCard && device->FCategory == FCategory && device->FIndex == FIndex
                   ? S_OK
                   : S_FALSE;
    }

private:
    std::shared_ptr<Card> FCard;
    DeviceCategory FCategory;
    size_t FIndex;
    std::wstring FName;
};

// Linear search of five entries; an unknown GUID returns false and leaves category untouched.
bool CategoryOf(REFGUID guid, DeviceCategory& category) {
    static const struct {
        const GUID* guid;
        DeviceCategory category;
    } categories[] = {{&CLSID_VideoInputDeviceCategory, DeviceCategory::Capture},
                      {&AM_KSCATEGORY_TVTUNER, DeviceCategory::Tuner},
                      {&AM_KSCATEGORY_CROSSBAR, DeviceCategory::Crossbar},
                      {&AM_KSCATEGORY_TVAUDIO, DeviceCategory::TVAudio},
                      {&CLSID_LegacyAmFilterCategory, DeviceCategory::Legacy}};
    for (const auto& entry : categories) {
        if (*entry.guid == guid) {
            category = entry.category;
            return true;
        }
    }
    return false;
}

}  // namespace

// ---- TSysDevEnum ------------------------------------------------------------------------

void TSysDevEnum::SelectGUIDCategory(REFGUID category) {
    // Both lists are cleared first, so an unknown category leaves them empty; the two stay
    // index-aligned.
    FNodes.clear();
    FMonikers.clear();
    DeviceCategory which;
    if (!CategoryOf(category, which)) return;
    const std::shared_ptr<Card> card = CurrentCard();
    const auto& names = card->model->devices[static_cast<int>(which)];
    for (size_t index = 0; index < names.size(); ++index) {
        const std::wstring& name = names[index];
        TFilCatNode node{name.substr(0, 255), GUID_NULL};
        // A legacy device is built once just to test whether it is a FileWriter; the temporary
        // filter is released at the end of the statement.
        if (which == DeviceCategory::Legacy && dynamic_cast<FileWriter*>(
                                                   static_cast<SimFilter*>(CreateDeviceFilter(card, which, name).Get())))
            node.CLSID = CLSID_FileWriter;
        FNodes.push_back(node);
        // Each moniker holds the card, keeping it alive as long as the list or a copy of the
        // moniker exists.
        FMonikers.push_back(ComPtr<IMoniker>::Attach(new DeviceMoniker(card, which, index, name)));
    }
}

TFilCatNode TSysDevEnum::Filters(int index) const {
    if (index < 0 || index >= CountFilters()) return {L"", GUID_NULL};
    return FNodes[static_cast<size_t>(index)];
}

ComPtr<IMoniker> TSysDevEnum::GetMoniker(int index) const {
    if (index < 0 || index >= CountFilters()) return {};
    return FMonikers[static_cast<size_t>(index)];
}

// ---- TPinList ---------------------------------------------------------------------------

TPinList::TPinList(IBaseFilter* filter) : FFilter(filter) { Update(); }

// The list is cleared first; a nil filter or a failed EnumPins leaves it empty.
void TPinList::Update() {
    FPins.clear();
    if (!FFilter) return;
    ComPtr<IEnumPins> pins;
    if (FAILED(FFilter->EnumPins(pins.Out())) || !pins) return;
    // Next hands out each pin with a reference, which Attach adopts; the loop stops at the first
    // result other than S_OK.
    IPin* pin = nullptr;
    while (pins->Next(1, &pin, nullptr) == S_OK) FPins.push_back(ComPtr<IPin>::Attach(pin));
}

IPin* TPinList::Items(int index) const {
    if (index < 0 || index >= Count()) return nullptr;
    return FPins[static_cast<size_t>(index)].Get();
}

PIN_INFO TPinList::PinInfo(int index) const {
    PIN_INFO info{};
    info.dir = PINDIR_INPUT;
    IPin* pin = Items(index);
    // QueryPinInfo adds a reference in pFilter; releasing it at once leaves a borrowed pointer,
    // valid while the list holds its filter.
    if (pin && SUCCEEDED(pin->QueryPinInfo(&info)) && info.pFilter) info.pFilter->Release();
    return info;
}

}  // namespace dspack
