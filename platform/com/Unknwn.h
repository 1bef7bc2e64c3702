// COM basics that DirectShow, speech and the web browser share: GUIDs,
// IUnknown with reference counting, and a small holder that releases what
// it holds.
#pragma once

#include "win32/Windows.h"

#include <atomic>
#include <cstring>
#include <utility>

struct GUID {
    uint32_t Data1;
    uint16_t Data2;
    uint16_t Data3;
    uint8_t Data4[8];
};
static_assert(sizeof(GUID) == 16, "a GUID is 16 bytes");
typedef GUID IID;
typedef GUID CLSID;
typedef const GUID& REFGUID;
typedef const GUID& REFIID;
typedef const GUID& REFCLSID;

inline bool IsEqualGUID(REFGUID a, REFGUID b) { return std::memcmp(&a, &b, sizeof(GUID)) == 0; }
inline bool operator==(REFGUID a, REFGUID b) { return IsEqualGUID(a, b); }

inline constexpr GUID GUID_NULL = {0, 0, 0, {0, 0, 0, 0, 0, 0, 0, 0}};

typedef wchar_t WCHAR;
typedef const wchar_t* LPCWSTR;
typedef wchar_t* LPWSTR;
typedef wchar_t OLECHAR;
typedef const wchar_t* LPCOLESTR;
typedef int64_t LONGLONG;
typedef uint32_t ULONG;

// Interface identifiers of this platform: our own values, one family, told
// apart by the first field.
inline constexpr GUID PellumoGuid(uint32_t n) {
    return GUID{0x9E11A000u + n, 0x5E7A, 0x4C11, {0x8F, 0x2D, 'P', 'E', 'L', 'L', 'U', 'M'}};
}

inline constexpr IID IID_IUnknown = PellumoGuid(0x001);

struct IUnknown {
    virtual HRESULT QueryInterface(REFIID riid, void** ppv) = 0;
    virtual ULONG AddRef() = 0;
    virtual ULONG Release() = 0;

protected:
    ~IUnknown() = default;
};

inline constexpr HRESULT CLASS_E_NOAGGREGATION = static_cast<HRESULT>(0x80040110);
inline constexpr HRESULT REGDB_E_CLASSNOTREG = static_cast<HRESULT>(0x80040154);
inline constexpr HRESULT HRESULT_FROM_WIN32(DWORD code) {
    return code == 0 ? S_OK : static_cast<HRESULT>((code & 0xFFFF) | 0x80070000u);
}

// Holds one reference; releases it when replaced or destroyed.
template <class T>
class ComPtr {
public:
    ComPtr() = default;
    ComPtr(T* p) : FPtr(p) {
        if (FPtr) FPtr->AddRef();
    }
    ComPtr(const ComPtr& other) : ComPtr(other.FPtr) {}
    ComPtr(ComPtr&& other) noexcept : FPtr(std::exchange(other.FPtr, nullptr)) {}
    ~ComPtr() { Reset(); }
    ComPtr& operator=(ComPtr other) {
        std::swap(FPtr, other.FPtr);
        return *this;
    }
    // Takes over a reference the caller already owns.
    static ComPtr Attach(T* p) {
        ComPtr result;
        result.FPtr = p;
        return result;
    }
    void Reset() {
        if (FPtr) std::exchange(FPtr, nullptr)->Release();
    }
    // For out-parameters: releases what is held and gives the slot.
    T** Out() {
        Reset();
        return &FPtr;
    }
    void** OutVoid() { return reinterpret_cast<void**>(Out()); }
    T* Get() const { return FPtr; }
    T* operator->() const { return FPtr; }
    explicit operator bool() const { return FPtr != nullptr; }

private:
    T* FPtr = nullptr;
};

// A small object that offers one interface besides IUnknown and frees
// itself with its last reference; it starts with one reference, the creator's.
template <class I, const IID& Iid>
class TComObject : public I {
public:
    HRESULT QueryInterface(REFIID riid, void** ppv) override {
        if (!ppv) return E_POINTER;
        if (riid == IID_IUnknown || riid == Iid) {
            *ppv = static_cast<I*>(this);
            AddRef();
            return S_OK;
        }
        *ppv = nullptr;
        return E_NOINTERFACE;
    }
    ULONG AddRef() override { return ++FRefCount; }
    ULONG Release() override {
        const ULONG count = --FRefCount;
        if (count == 0) delete this;
        return count;
    }

protected:
    virtual ~TComObject() = default;

private:
    std::atomic<ULONG> FRefCount{1};
};

