#include "fm/window/Setup.h"

#include "fm/engine/CaptureInfo.h"
#include "fm/engine/MainInfo.h"
#include "fm/engine/PlaybackInfo.h"
#include "vcl/FileCtrl.h"
#include "vcl/Registry.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <iomanip>
#include <locale>
#include <memory>
#include <optional>
#include <sstream>
#include <string_view>
#include <unordered_set>
#include <vector>

#include <fcntl.h>

using namespace vcl;

TSetupDlg* SetupDlg = nullptr;

namespace {

const char* const DelFileKey = "\\Software\\Pellumo MultiMedia\\FM Radio\\DelFile";
const char* const SettingsKey = "\\Software\\Pellumo MultiMedia\\FM Radio";
constexpr double MSecsPerDay = 86400000.0;

// "103.3": whole megahertz, a point, the hundred-kilohertz digit.
std::string MemoCaption(int32_t Hz) { return std::to_string(Hz / 1000000) + "." + std::to_string(Hz % 1000000 / 100000); }

std::string WithDelimiter(std::string Path) {
    if (Path.empty() || Path.back() != '/') Path += '/';
    return Path;
}


// StrToInt: decimal digits within the 32-bit range; leading zeros, however
// many, do not count against the range.
int32_t StrToInt(const std::string& S) {
    int64_t value = 0;
    bool ok = !S.empty();
    for (char c : S) {
        if (c < '0' || c > '9') {
            ok = false;
            break;
        }
        value = value * 10 + (c - '0');
        if (value > INT32_MAX) {
            ok = false;
            break;
        }
    }
    if (!ok) throw EConvertError("'" + S + "' is not a valid integer value");
    return static_cast<int32_t>(value);
}

void Glyph(TBitmap* Bitmap, int Kind) {
    Bitmap->SetSize(16, 16);
    TCanvas* c = Bitmap->Canvas();
    c->Brush()->SetColor(0xFF00FF);  // the see-through colour
    c->FillRect(Rect(0, 0, 16, 16));
    c->Brush()->SetColor(0x202020);
    switch (Kind) {
    case 0:  // play: a triangle pointing right
        for (int x = 0; x < 9; ++x) c->FillRect(Rect(4 + x, 3 + x / 2, 5 + x, 13 - x / 2));
        break;
    case 1:  // pause: two bars
        c->FillRect(Rect(4, 3, 7, 13));
        c->FillRect(Rect(9, 3, 12, 13));
        break;
    default:  // stop: a square
        c->FillRect(Rect(4, 4, 12, 12));
    }
}

struct FileEntry {
    std::string Name;
    bool HasTime = false;
    time_t Time = 0;  // last write
    time_t Key = 0;   // the same at two-second resolution
    size_t Folded = 0;  // where the name's lower case starts in the listing's folded names
};

// The user's locale, built once: building it costs more than a listed row.
const std::locale& UserLocale() {
    static const std::locale locale = [] {
        try {
            return std::locale("");
        } catch (const std::exception&) {
            return std::locale::classic();
        }
    }();
    return locale;
}

// "File Date": the last-write time as the local date and time, seconds
// rounded down to an even number as the file system keeps them: the user's
// short date, a blank and the time of day, which is left out at exactly
// midnight. The date is written in the user's locale once for each day a
// listing meets (recordings come many a day), the time of day by hand.
class DateWriter {
public:
    DateWriter() { FOut.imbue(UserLocale()); }
    std::string Text(const FileEntry& Entry) {
        std::tm t{};
        if (!Entry.HasTime || !localtime_r(&Entry.Time, &t)) return std::string();
        t.tm_sec -= t.tm_sec % 2;
        if (t.tm_year != FDay.tm_year || t.tm_yday != FDay.tm_yday || FDate.empty()) {
            FOut.str(std::string());
            FOut.clear();
            FOut << std::put_time(&t, "%x");
            FDate = FOut.str();
            FDay = t;
        }
        std::string text = FDate;
        if (t.tm_hour != 0 || t.tm_min != 0 || t.tm_sec != 0) {
            const char time[] = {' ', Digit(t.tm_hour / 10), Digit(t.tm_hour % 10), ':', Digit(t.tm_min / 10),
                                 Digit(t.tm_min % 10), ':', Digit(t.tm_sec / 10), Digit(t.tm_sec % 10)};
            text.append(time, sizeof time);
        }
        return text;
    }

private:
    static char Digit(int d) { return static_cast<char>('0' + d); }
    std::ostringstream FOut;
    std::tm FDay{};
    std::string FDate;  // FDay's date
};

// The names of the open hide list, "1" to "Total" in order. Entries are only
// ever appended, and no file has an empty name: the first missing value
// (read as the empty text) ends the list, so a damaged Total costs no more
// than the entries really there. The names are read a few thousand at a
// time, each batch with one look at the registry.
std::vector<std::string> ReadHideList(TRegistry& Reg) {
    constexpr int64_t Batch = 4096;
    std::vector<std::string> names;
    const int64_t total = Reg.ReadInteger("Total");
    for (int64_t first = 1; first <= total; first += Batch) {
        std::vector<std::string> numbers;
        for (int64_t i = first; i <= total && i < first + Batch; ++i) numbers.push_back(std::to_string(i));
        std::vector<std::string> read = Reg.ReadStrings(numbers);
        const bool ended = read.size() < numbers.size();
        for (std::string& name : read) names.push_back(std::move(name));
        if (ended) break;
    }
    return names;
}

// Each byte's lower case, looked up once: a listing sorts with it many
// times per name.
const std::array<unsigned char, 256>& LowerCase() {
    static const std::array<unsigned char, 256> table = [] {
        std::array<unsigned char, 256> t{};
        for (int c = 0; c < 256; ++c) t[static_cast<size_t>(c)] = static_cast<unsigned char>(std::tolower(c));
        return t;
    }();
    return table;
}

// Appends the name in lower case to Folded; where it starts there.
size_t AppendFolded(std::string& Folded, const char* Name, size_t Length) {
    const std::array<unsigned char, 256>& lower = LowerCase();
    const size_t at = Folded.size();
    Folded.resize(at + Length);
    for (size_t i = 0; i < Length; ++i) Folded[at + i] = static_cast<char>(lower[static_cast<unsigned char>(Name[i])]);
    return at;
}

// A recording's name: "*.wav" in any case, not hidden by a leading point.
bool IsRecording(const char* Name, size_t Length) {
    if (Length < 4 || Name[0] == '.') return false;
    const std::array<unsigned char, 256>& lower = LowerCase();
    const char* ext = Name + Length - 4;
    return ext[0] == '.' && lower[static_cast<unsigned char>(ext[1])] == 'w' &&
           lower[static_cast<unsigned char>(ext[2])] == 'a' && lower[static_cast<unsigned char>(ext[3])] == 'v';
}

// A new name for a recording: a ".WAV" name in the record folder itself.
bool AcceptableName(const std::string& S) {
    const std::string::size_type dot = S.rfind('.');
    if (dot == std::string::npos || UpperCase(S.substr(dot)) != ".WAV") return false;
    return S.find('/') == std::string::npos && S.find('\\') == std::string::npos && S.find("..") == std::string::npos &&
           S.find('\0') == std::string::npos;
}

// Renames as Windows does: an existing file of the new name is never replaced.
bool RenameFile(const std::string& From, const std::string& To) {
    if (renameat2(AT_FDCWD, From.c_str(), AT_FDCWD, To.c_str(), RENAME_NOREPLACE) == 0) return true;
    if (errno != EINVAL && errno != ENOSYS) return false;
    std::error_code ec;
    if (std::filesystem::exists(To, ec) || ec) return false;
    return std::rename(From.c_str(), To.c_str()) == 0;
}

}  // namespace

// ---- the form ------------------------------------------------------------------------

TSetupDlg::TSetupDlg(TComponent* AOwner) : TForm(AOwner) { InitComponents(); }

TSetupDlg::~TSetupDlg() {
    // Closed without FormClose (the modal loop left by an exception or by the
    // end of the program): playback ends and the radio plays again all the same.
    if (FSuspending) {
        if (FTrackBar) FTrackBar->SetFilterGraph(nullptr);
        if (FMPlaybackInfo) {
            TObject::Free(FMPlaybackInfo);
            FMPlaybackInfo = nullptr;
        }
        Resume();
    }
}

void TSetupDlg::InitComponents() {
    auto font = [](TControl* c, const char* name, int pixels) {
        c->Font()->SetName(name);
        c->Font()->SetHeight(-pixels);
    };
    auto place = [](TControl* c, TWinControl* parent, int left, int top, int width, int height) {
        c->SetBounds(left, top, width, height);
        c->SetParent(parent);
    };
    Name = "SetupDlg";
    SetCaption("FM Settings");
    SetBorderStyle(TFormBorderStyle::bsDialog);
    Position = TPosition::poScreenCenter;
    SetBounds(0, 0, 446, 481);
    font(this, "Times New Roman", 11);

    PageControl = new TPageControl(this);
    font(PageControl, "Arial", 13);
    PageControl->TabStop = false;
    place(PageControl, this, 10, 10, 415, 423);
    TabSheet1 = new TTabSheet(this);
    TabSheet1->SetCaption("Memo");
    font(TabSheet1, "Arial", 13);
    TabSheet1->SetPageControl(PageControl);
    TabSheet2 = new TTabSheet(this);
    TabSheet2->SetCaption("PlayList");
    font(TabSheet2, "Arial", 13);
    TabSheet2->SetPageControl(PageControl);

    // Page "Memo": the frame first, so that the list and the button lie on it.
    GroupBox2 = new TGroupBox(this);
    GroupBox2->SetCaption(" Channel Frequency Table ");
    font(GroupBox2, "Arial", 16);
    place(GroupBox2, TabSheet1, 24, 16, 361, 353);
    TLabel** labels[] = {&Label1, &Label2, &Label3, &Label4, &Label5, &Label6, &Label7, &Label8, &Label9, &Label10};
    const int labelTops[] = {77, 97, 117, 136, 155, 174, 193, 212, 232, 251};
    for (int i = 0; i < 10; ++i) {
        TLabel* label = new TLabel(this);
        font(label, "Arial", 16);
        label->SetCaption("Memo " + std::to_string(i));
        label->SetLeft(58);
        label->SetTop(labelTops[i]);
        label->SetParent(GroupBox2);
        *labels[i] = label;
    }
    MemoListView = new TListView(this);
    font(MemoListView, "Arial", 16);
    TListColumn* frequency = MemoListView->Columns()->Add();
    frequency->Caption = "Frequency";
    frequency->AutoSize = true;
    MemoListView->SetGridLines(true);
    MemoListView->SetRowSelect(true);
    MemoListView->SetHideSelection(false);
    place(MemoListView, TabSheet1, 158, 68, 153, 221);
    Button2 = new TButton(this);
    Button2->SetCaption("OK");
    font(Button2, "Arial", 13);
    place(Button2, TabSheet1, 173, 312, 75, 25);

    // Page "PlayList".
    GroupBox1 = new TGroupBox(this);
    GroupBox1->SetCaption(" Record Directory ");
    font(GroupBox1, "Arial", 13);
    place(GroupBox1, TabSheet2, 9, 8, 392, 57);
    StorageDir = new TEdit(this);
    font(StorageDir, "Arial", 13);
    StorageDir->SetReadOnly(true);
    place(StorageDir, TabSheet2, 25, 29, 328, 24);
    Button1 = new TButton(this);
    Button1->SetCaption("...");
    font(Button1, "Arial", 13);
    place(Button1, TabSheet2, 362, 28, 25, 25);
    PlayListView = new TListView(this);
    // 8 points: in 16 pixels a recording's name and its date and time (about
    // 210 and 126 pixels) cannot both show in the columns' 250 and 105.
    font(PlayListView, "Arial", 11);
    TListColumn* fileName = PlayListView->Columns()->Add();
    fileName->Caption = "Record File Name";
    fileName->Width = 250;
    TListColumn* fileDate = PlayListView->Columns()->Add();
    fileDate->Caption = "File Date";
    fileDate->Width = 105;
    PlayListView->SetColumnClick(false);
    PlayListView->SetGridLines(true);
    PlayListView->SetRowSelect(true);
    PlayListView->SetHideSelection(false);
    place(PlayListView, TabSheet2, 25, 79, 361, 216);
    auto timeLabel = [&](int left) {
        TLabel* label = new TLabel(this);
        font(label, "Arial", 13);
        label->Font()->SetColor(clMaroon);
        label->SetCaption("00:00");
        label->SetLeft(left);
        label->SetTop(328);
        label->SetParent(TabSheet2);
        return label;
    };
    LabelStartPosition = timeLabel(16);
    LabelPlayPosition = timeLabel(184);
    LabelEndPosition = timeLabel(360);
    auto speedButton = [&](int left, const char* hint, int glyph) {
        TSpeedButton* button = new TSpeedButton(this);
        button->SetHint(hint);
        button->ShowHint = true;
        Glyph(button->Glyph(), glyph);
        place(button, TabSheet2, left, 352, 49, 33);
        return button;
    };
    btnPlay = speedButton(32, "Play", 0);
    btnPause = speedButton(81, "Pause", 1);
    btnStop = speedButton(130, "Stop", 2);
    Button3 = new TButton(this);
    Button3->SetCaption("Close");
    font(Button3, "Arial", 13);
    place(Button3, TabSheet2, 192, 352, 57, 33);

    OnCreate = [this](TObject* s) { FormCreate(s); };
    OnClose = [this](TObject* s, TCloseAction& a) { FormClose(s, a); };
    MemoListView->OnEdited = [this](TObject* s, TListItem* i, std::string& t) { MemoListViewEdited(s, i, t); };
    MemoListView->OnDblClick = [this](TObject* s) { MemoListViewDblClick(s); };
    MemoListView->OnKeyPress = [this](TObject* s, char& k) { MemoListViewKeyPress(s, k); };
    Button2->OnClick = [this](TObject* s) { Button2Click(s); };
    Button1->OnClick = [this](TObject* s) { Button1Click(s); };
    PlayListView->OnDblClick = [this](TObject* s) { PlayListViewDblClick(s); };
    PlayListView->OnKeyPress = [this](TObject* s, char& k) { PlayListViewKeyPress(s, k); };
    PlayListView->OnKeyDown = [this](TObject* s, WORD& k, TShiftState sh) { PlayListViewKeyDown(s, k, sh); };
    PlayListView->OnEdited = [this](TObject* s, TListItem* i, std::string& t) { PlayListViewEdited(s, i, t); };
    btnPlay->OnClick = [this](TObject* s) { btnPlayClick(s); };
    btnPause->OnClick = [this](TObject* s) { btnPauseClick(s); };
    btnStop->OnClick = [this](TObject* s) { btnStopClick(s); };
    Button3->OnClick = [this](TObject* s) { Button3Click(s); };
    Button3->OnKeyPress = [this](TObject* s, char& k) { Button3KeyPress(s, k); };
}

void TSetupDlg::FormCreate(TObject*) {
    StorageDir->SetText(TheMainInfo->FAudioPath);
    for (int i = 0; i < 10; ++i) {
        TListItem* item = MemoListView->Items()->Add();
        item->SetCaption(MemoCaption(TheMainInfo->GetMemo(static_cast<char>('0' + i))));
    }
    MemoListView->Items()->Item(0)->SetSelected(true);
    MemoListView->Items()->Item(0)->SetFocused(true);
    // A hide list damaged from outside is reported; the dialog is made whole
    // all the same (with the list as far as it got), so that the radio comes
    // back when it closes.
    try {
        LoadDirectory();
    } catch (const ERegistryException&) {
        if (Application) Application->HandleException(std::current_exception());
    }
    if (!FMPlaybackInfo) FMPlaybackInfo = new TFMPlaybackInfo(this);
    FTrackBar = new dspack::TDSTrackBar(TabSheet2);
    FTrackBar->SetBounds(19, 304, 367, 25);
    FTrackBar->SetEnabled(false);
    FTrackBar->SetParent(TabSheet2);
    FTrackBar->SetVisible(true);
    FTrackBar->SetTickStyle(TTickStyle::tsNone);
    FTrackBar->SetTimerInterval(1000);
    FTrackBar->SetFilterGraph(FMPlaybackInfo->FGraph);
    FTrackBar->OnTimer = [this](TObject* s, uint32_t c, uint32_t e) { TrackBarTimer(s, c, e); };
    btnPlay->SetEnabled(false);
    btnPause->SetEnabled(false);
    btnStop->SetEnabled(false);
    FSuspending = true;
    if (FMCaptureInfo) FMCaptureInfo->SetSuspended(true);
}

void TSetupDlg::FormClose(TObject*, TCloseAction&) {
    if (FTrackBar) {
        // The bar's timer must not read the graph that goes now.
        FTrackBar->SetEnabled(false);
        FTrackBar->SetFilterGraph(nullptr);
    }
    if (FMPlaybackInfo) {
        TObject::Free(FMPlaybackInfo);
        FMPlaybackInfo = nullptr;
    }
    Resume();
}

void TSetupDlg::Resume() {
    FSuspending = false;
    if (FMCaptureInfo) FMCaptureInfo->SetSuspended(false);
}

// ---- preset page --------------------------------------------------------------------

void TSetupDlg::MemoListViewEdited(TObject*, TListItem* Item, std::string& S) {
    const std::string previous = Item->Caption();
    int points = 0;
    for (char c : S) {
        if (c == '.') ++points;
        else if (c < '0' || c > '9') points = 2;
    }
    if (points > 1) {
        S = previous;
        return;
    }
    const std::string::size_type point = S.find('.');
    int32_t whole;
    int32_t tenth = 0;
    if (point == std::string::npos) {
        whole = StrToInt(S);
    } else {
        whole = StrToInt(S.substr(0, point));
        tenth = StrToInt(S.substr(point + 1, 1));
    }
    const int64_t value = int64_t(whole) * 10 + tenth;
    if (value < 750 || value > 1080) {
        S = previous;
        return;
    }
    S = std::to_string(whole);
    if (point != std::string::npos) S += "." + std::to_string(tenth);
    TheMainInfo->SetMemo(static_cast<char>('0' + Item->Index()), whole * 1000000 + tenth * 100000);
}

void TSetupDlg::MemoListViewDblClick(TObject*) {
    const int idx = MemoListView->ItemIndex();
    if (TListItem* item = MemoListView->Selected()) {
        item->SetSelected(true);
        item->SetFocused(true);
    }
    if (idx >= 0 && idx <= 9) TheMainInfo->MemoKey(static_cast<char>('0' + idx));
    PostMessageA(Handle(), WM_CLOSE, 0, 0);
}

void TSetupDlg::MemoListViewKeyPress(TObject*, char& Key) {
    if (Key != '\r') return;
    TheMainInfo->MemoKey(static_cast<char>('0' + MemoListView->ItemIndex()));
    Close();
}

void TSetupDlg::Button2Click(TObject*) { Close(); }

// ---- hide list ----------------------------------------------------------------------

void TSetupDlg::MarkDelFile(const std::string& Name) {
    TRegistry reg;
    reg.BeginUpdate();  // the count and the name in one write of the file
    if (reg.OpenKey(DelFileKey, false)) {
        // Appended after the names really there, so a damaged Total can
        // neither overflow nor leave the new name behind a gap unread.
        const int n = static_cast<int>(ReadHideList(reg).size()) + 1;
        reg.WriteInteger("Total", n);
        reg.WriteString(std::to_string(n), Name);
    } else if (reg.OpenKey(DelFileKey, true)) {
        reg.WriteInteger("Total", 1);
        reg.WriteString("1", Name);
    }
    reg.EndUpdate();
}

bool TSetupDlg::ReadDelFile(const std::string& Name) {
    TRegistry reg;
    if (!reg.OpenKey(DelFileKey, false)) return false;
    const std::vector<std::string> names = ReadHideList(reg);
    return std::find(names.begin(), names.end(), Name) != names.end();
}

void TSetupDlg::DelAllFiles(TListView* ListView) {
    TRegistry reg;
    // Every name and the count in one write of the file; on an error the
    // registry object writes what was done when it goes.
    reg.BeginUpdate();
    int n = 0;
    if (reg.OpenKey(DelFileKey, false)) {
        try {
            n = static_cast<int>(ReadHideList(reg).size());
        } catch (...) {
            reg.WriteInteger("Total", n);
            throw;
        }
    } else {
        if (!reg.OpenKey(DelFileKey, true)) return;
        reg.WriteInteger("Total", 0);
    }
    try {
        for (int i = 0; i < ListView->Items()->Count(); ++i) {
            ++n;
            reg.WriteString(std::to_string(n), ListView->Items()->Item(i)->Caption());
        }
    } catch (...) {
        reg.WriteInteger("Total", n);
        throw;
    }
    reg.WriteInteger("Total", n);
    reg.EndUpdate();
    ListView->Items()->Clear();
}

// ---- playlist page ------------------------------------------------------------------

void TSetupDlg::LoadDirectory() {
    PlayListView->Items()->Clear();
    const std::string dir = WithDelimiter(StorageDir->Text());
    std::vector<FileEntry> files;
    std::string folded;  // every listed name in lower case, one after the other
    // The hide list is read once, at the first recording that needs it (as
    // each one's ReadDelFile would), and every name is then looked up in it.
    std::optional<std::vector<std::string>> hideList;
    std::unordered_set<std::string_view> hidden;
    auto isHidden = [&](std::string_view Name) {
        if (!hideList) {
            TRegistry reg;
            hideList.emplace();
            if (reg.OpenKey(DelFileKey, false)) *hideList = ReadHideList(reg);
            hidden.reserve(hideList->size());
            hidden.insert(hideList->begin(), hideList->end());
        }
        return hidden.count(Name) != 0;
    };
    // A folder that cannot be listed lists nothing.
    const std::unique_ptr<DIR, int (*)(DIR*)> folder(opendir(dir.c_str()), closedir);
    while (const dirent* found = folder ? readdir(folder.get()) : nullptr) {
        const std::string_view name = found->d_name;
        if (!IsRecording(name.data(), name.size()) || isHidden(name)) continue;
        // What a link names counts; a file that cannot be looked at is
        // listed without a time. A hidden one is not looked at.
        struct stat info {};
        const bool looked = fstatat(dirfd(folder.get()), found->d_name, &info, 0) == 0;
        if (looked && S_ISDIR(info.st_mode)) continue;
        FileEntry& entry = files.emplace_back();
        entry.Name = name;
        entry.Folded = AppendFolded(folded, name.data(), name.size());
        if (looked) {
            entry.HasTime = true;
            entry.Time = info.st_mtime;
            entry.Key = entry.Time - (entry.Time % 2 + 2) % 2;
        }
    }
    // Newest first, equal times by name descending without regard to case
    // (names equal so by their bytes, descending); a file without a time last.
    auto foldedName = [&folded](const FileEntry& f) { return std::string_view(folded).substr(f.Folded, f.Name.size()); };
    std::sort(files.begin(), files.end(), [&foldedName](const FileEntry& a, const FileEntry& b) {
        if (a.HasTime != b.HasTime) return a.HasTime;
        if (a.Key != b.Key) return a.Key > b.Key;
        if (const int order = foldedName(a).compare(foldedName(b))) return order > 0;
        return a.Name > b.Name;
    });
    // The list shows all rows at once when they are in.
    TListItems* items = PlayListView->Items();
    DateWriter dates;
    items->BeginUpdate();
    try {
        for (FileEntry& f : files) {
            TListItem* item = items->Add();
            item->SubItems()->Add(dates.Text(f));
            item->SetCaption(std::move(f.Name));
        }
        if (items->Count() >= 2) {
            items->Item(0)->SetSelected(true);
            items->Item(0)->SetFocused(true);
        }
    } catch (...) {
        items->EndUpdate();
        throw;
    }
    items->EndUpdate();
}

void TSetupDlg::Button1Click(TObject*) {
    std::string dir = TheMainInfo->FAudioPath;
    if (!SelectDirectory(dir, TSelectDirOpts{}, 0)) {
        StorageDir->SetText(TheMainInfo->FAudioPath);
        return;
    }
    dir = WithDelimiter(dir);
    StorageDir->SetText(dir);
    TheMainInfo->FAudioPath = dir;
    TRegistry reg;
    if (reg.OpenKey(SettingsKey, false)) reg.DeleteKey("DelFile");
    LoadDirectory();
}

void TSetupDlg::PlayListViewDblClick(TObject*) {
    TListItem* item = PlayListView->Selected();
    if (!item || !FMPlaybackInfo) return;
    FMPlaybackInfo->SetFileName(TheMainInfo->FAudioPath + item->Caption());
    if (FMPlaybackInfo->FPlaying) btnStopClick(this);
    if (!FMPlaybackInfo->OpenFile()) return;
    if (!FTrackBar->Enabled()) FTrackBar->SetEnabled(true);
    if (!btnPlay->Enabled()) btnPlay->SetEnabled(true);
    LabelEndPosition->SetCaption(FormatPlayTime(FMPlaybackInfo->FGraph->Duration() / MSecsPerDay));
    LabelEndPosition->Repaint();
    btnPlayClick(this);
}

void TSetupDlg::PlayListViewKeyPress(TObject* Sender, char& Key) {
    if (Key == '\r') PlayListViewDblClick(Sender);
}

void TSetupDlg::PlayListViewKeyDown(TObject*, WORD& Key, TShiftState) {
    if (Key != VK_DELETE) return;
    const int idx = PlayListView->ItemIndex();
    if (idx < 0) return;
    MarkDelFile(PlayListView->Items()->Item(idx)->Caption());
    PlayListView->Items()->Delete(idx);
    const int count = PlayListView->Items()->Count();
    const int next = idx < count ? idx : idx - 1;
    if (next >= 0 && next < count) {
        PlayListView->Items()->Item(next)->SetSelected(true);
        PlayListView->Items()->Item(next)->SetFocused(true);
    }
}

void TSetupDlg::PlayListViewEdited(TObject*, TListItem* Item, std::string& S) {
    const std::string previous = Item->Caption();
    if (!AcceptableName(S)) {
        S = previous;
        return;
    }
    if (S == previous) return;
    if (!RenameFile(TheMainInfo->FAudioPath + previous, TheMainInfo->FAudioPath + S)) S = previous;
}

void TSetupDlg::btnPlayClick(TObject*) {
    if (!FMPlaybackInfo || !FMPlaybackInfo->Play()) return;
    FTrackBar->SetEnabled(true);
    btnPlay->SetEnabled(false);
    btnPause->SetEnabled(true);
    btnStop->SetEnabled(true);
}

void TSetupDlg::btnPauseClick(TObject*) {
    if (!FMPlaybackInfo || !FMPlaybackInfo->Pause()) return;
    btnPlay->SetEnabled(true);
    btnPause->SetEnabled(false);
    btnStop->SetEnabled(true);
}

void TSetupDlg::btnStopClick(TObject*) {
    if (!FMPlaybackInfo || !FMPlaybackInfo->Stop()) return;
    btnPlay->SetEnabled(true);
    btnPause->SetEnabled(false);
    btnStop->SetEnabled(false);
}

void TSetupDlg::TrackBarTimer(TObject*, uint32_t CurrentPos, uint32_t StopPos) {
    LabelPlayPosition->SetCaption(FormatPlayTime(CurrentPos / MSecsPerDay));
    LabelPlayPosition->Repaint();
    LabelEndPosition->SetCaption(FormatPlayTime(StopPos / MSecsPerDay));
    LabelEndPosition->Repaint();
}

void TSetupDlg::Button3Click(TObject*) { Close(); }

void TSetupDlg::Button3KeyPress(TObject*, char& Key) {
    if (Key == '\r') Close();
}
