// TRegistry over the HKEY_CURRENT_USER hive. The exception texts are the
// class library's own.
#include "vcl/Registry.h"

#include "win32/registry.h"

#include <cstdio>
#include <mutex>

namespace vcl {

namespace hive = pellumo::win32::registry;

namespace {

// A damaged or unreadable file is reported to the caller with its cause.
[[noreturn]] void Raise(const hive::Error& e) { throw ERegistryException(e.what()); }

// A text value's text; a value of another type raises ERegistryException.
std::string& TextOf(hive::Value& Value, const std::string& Name) {
    if (Value.type != hive::ValueType::String && Value.type != hive::ValueType::ExpandString)
        throw ERegistryException("Invalid data type for '" + Name + "'");
    return Value.text;
}

// A cause the caller's result cannot carry goes to stderr, but not again
// while it lasts: a program opens its key at start and again at exit, and one
// unreadable file is one problem. A success ends it.
std::mutex namedLock;
std::string lastNamed;

// Whether cause is told now for the first time while it lasts.
bool FirstTold(const std::string& cause) {
    std::lock_guard<std::mutex> guard(namedLock);
    if (lastNamed == cause) return false;
    lastNamed = cause;
    return true;
}

void NameCause(const std::string& cause) {
    if (FirstTold(cause)) std::fprintf(stderr, "pellumo: %s\n", cause.c_str());
}

void NameCause(const hive::Error& e) { NameCause(std::string(e.what())); }

// A damaged file that could not be moved aside is raised the first time and
// then taken as told: it is one problem, as one unreadable file is.
bool ToldBefore(const hive::DamagedFile& e) { return e.movedTo().empty() && !FirstTold(e.what()); }

// A write that found the file damaged has moved it aside and written a new
// one: it succeeded, so the move is told here rather than by its result.
void NameDamageMoved() {
    const std::string report = hive::TakeDamageReport();
    if (!report.empty()) NameCause(report);
}

void CauseGone() {
    std::lock_guard<std::mutex> guard(namedLock);
    lastNamed.clear();
}

[[noreturn]] void RaiseSetDataFailed(const std::string& Name, const hive::Error* cause) {
    if (cause && dynamic_cast<const hive::DamagedFile*>(cause)) Raise(*cause);
    if (cause) NameCause(*cause);
    throw ERegistryException("Failed to set data for '" + Name + "'");
}

}  // namespace

std::string TRegistry::KeyPath(const std::string& Key) const {
    if (!Key.empty() && Key[0] == '\\') return Key.substr(1);
    if (!FKeyOpen || FCurrentPath.empty()) return Key;
    if (Key.empty()) return FCurrentPath;
    return FCurrentPath + "\\" + Key;
}

bool TRegistry::OpenKey(const std::string& Key, bool CanCreate) {
    if (!HasRoot()) return false;
    const std::string path = KeyPath(Key);
    try {
        bool opened = false;
        try {
            opened = hive::KeyExists(path);
        } catch (const hive::DamagedFile& e) {
            // Opening to write is a write: the damaged file is aside now, and
            // the key goes into a new one.
            if (!CanCreate || e.movedTo().empty()) throw;
            NameCause(e);
        }
        if (!opened && CanCreate) opened = hive::CreateKey(path);
        NameDamageMoved();
        if (!opened) return false;
    } catch (const hive::DamagedFile& e) {
        if (ToldBefore(e)) return false;
        Raise(e);
    } catch (const hive::Error& e) {
        // A key that cannot be created is a False result, as on Windows.
        NameCause(e);
        return false;
    }
    // A key of the system's opens whatever the file is: it says nothing of it.
    if (!hive::SystemKey(path)) CauseGone();
    CloseKey();
    FKeyOpen = true;
    FCurrentPath = path;
    while (!FCurrentPath.empty() && FCurrentPath.back() == '\\') FCurrentPath.pop_back();
    return true;
}

void TRegistry::CloseKey() {
    FKeyOpen = false;
    FCurrentPath.clear();
}

bool TRegistry::KeyExists(const std::string& Key) {
    if (!HasRoot()) return false;
    try {
        return hive::KeyExists(KeyPath(Key));
    } catch (const hive::Error& e) {
        Raise(e);
    }
}

bool TRegistry::DeleteKey(const std::string& Key) {
    if (!HasRoot()) return false;
    try {
        const bool deleted = hive::DeleteKey(KeyPath(Key));
        NameDamageMoved();
        return deleted;
    } catch (const hive::Error& e) {
        Raise(e);
    }
}

bool TRegistry::ValueExists(const std::string& Name) {
    if (!FKeyOpen) return false;
    try {
        return hive::QueryValue(FCurrentPath, Name).has_value();
    } catch (const hive::Error& e) {
        Raise(e);
    }
}

std::string TRegistry::ReadString(const std::string& Name) {
    if (!FKeyOpen) return std::string();
    std::optional<hive::Value> value;
    try {
        value = hive::QueryValue(FCurrentPath, Name);
    } catch (const hive::Error& e) {
        Raise(e);
    }
    return value ? std::move(TextOf(*value, Name)) : std::string();
}

std::vector<std::string> TRegistry::ReadStrings(const std::vector<std::string>& Names) {
    std::vector<std::string> texts;
    if (!FKeyOpen) return texts;
    std::vector<std::optional<hive::Value>> values;
    try {
        values = hive::QueryValues(FCurrentPath, Names);
    } catch (const hive::Error& e) {
        Raise(e);
    }
    for (size_t i = 0; i < values.size() && values[i]; ++i) {
        std::string& text = TextOf(*values[i], Names[i]);
        if (text.empty()) break;
        texts.push_back(std::move(text));
    }
    return texts;
}

int TRegistry::ReadInteger(const std::string& Name) {
    std::optional<hive::Value> value;
    if (FKeyOpen) {
        try {
            value = hive::QueryValue(FCurrentPath, Name);
        } catch (const hive::Error& e) {
            Raise(e);
        }
    }
    if (!value) throw ERegistryException("Failed to get data for '" + Name + "'");
    if (value->type != hive::ValueType::DWord) throw ERegistryException("Invalid data type for '" + Name + "'");
    return static_cast<int>(value->number);
}

void TRegistry::WriteString(const std::string& Name, const std::string& Value) {
    FLastWritten = Name;
    bool written = false;
    try {
        hive::Value text;
        text.text = Value;
        written = FKeyOpen && hive::SetValue(FCurrentPath, Name, text);
        NameDamageMoved();
    } catch (const hive::Error& e) {
        RaiseSetDataFailed(Name, &e);
    }
    if (!written) RaiseSetDataFailed(Name, nullptr);
}

void TRegistry::WriteInteger(const std::string& Name, int Value) {
    FLastWritten = Name;
    bool written = false;
    try {
        hive::Value number;
        number.type = hive::ValueType::DWord;
        number.number = static_cast<uint32_t>(Value);
        written = FKeyOpen && hive::SetValue(FCurrentPath, Name, number);
        NameDamageMoved();
    } catch (const hive::Error& e) {
        RaiseSetDataFailed(Name, &e);
    }
    if (!written) RaiseSetDataFailed(Name, nullptr);
}

void TRegistry::BeginUpdate() {
    hive::BeginBatch();
    ++FUpdating;
}

void TRegistry::EndUpdate() {
    if (FUpdating == 0) return;
    --FUpdating;
    try {
        hive::EndBatch();
    } catch (const hive::Error& e) {
        RaiseSetDataFailed(FLastWritten, &e);
    }
}

TRegistry::~TRegistry() {
    while (FUpdating > 0) {
        try {
            EndUpdate();
        } catch (const Exception& e) {
            std::fprintf(stderr, "pellumo: %s\n", e.Message().c_str());
        }
    }
}

}  // namespace vcl
