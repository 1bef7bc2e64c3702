// The component pack's helpers: TSysDevEnum lists the devices of a category
// in enumeration order; TPinList lists a filter's pins.
#pragma once

#include "dshow/DShow.h"
#include "vcl/Object.h"

#include <string>
#include <vector>

namespace dspack {

struct TFilCatNode {
    std::wstring FriendlyName;  // at most 255 characters
    GUID CLSID;
};

class TSysDevEnum : public vcl::TObject {
public:
    TSysDevEnum() = default;
    explicit TSysDevEnum(REFGUID category) { SelectGUIDCategory(category); }

    void SelectGUIDCategory(REFGUID category);
    int CountFilters() const { return static_cast<int>(FNodes.size()); }
    // By index in enumeration order; an index out of range gives an empty node.
    TFilCatNode Filters(int index) const;
    // The device's moniker (nil for an index out of range).
    ComPtr<IMoniker> GetMoniker(int index) const;

private:
    std::vector<TFilCatNode> FNodes;
    std::vector<ComPtr<IMoniker>> FMonikers;
};

class TPinList : public vcl::TObject {
public:
    explicit TPinList(IBaseFilter* filter);

    void Update();
    int Count() const { return static_cast<int>(FPins.size()); }
    // The pin in the filter's enumeration order, held by the list; nil out of range.
    IPin* Items(int index) const;
    // Its direction and name; pFilter is the list's filter, without a reference of its own.
    // Out of range: an input pin with no name and no filter.
    PIN_INFO PinInfo(int index) const;

private:
    ComPtr<IBaseFilter> FFilter;
    std::vector<ComPtr<IPin>> FPins;
};

}  // namespace dspack
