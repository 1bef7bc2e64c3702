// The table behind kernel and GDI handles. A handle is a small number that
// names a shared object; every call looks it up again, so a closed or forged
// handle is refused instead of touching freed memory.
#pragma once

#include <cstdint>
#include <memory>

namespace pellumo::win32 {

class HandleObject {
public:
    virtual ~HandleObject() = default;
    // GDI objects are freed with DeleteObject, kernel objects with CloseHandle.
    virtual bool isGdiObject() const { return false; }
};

// Returns the new handle's value (never 0, never a window handle).
uint32_t allocHandle(std::shared_ptr<HandleObject> object);

std::shared_ptr<HandleObject> lookupHandleObject(uint32_t handle);

template <class T>
std::shared_ptr<T> lookupHandle(uint32_t handle) {
    return std::dynamic_pointer_cast<T>(lookupHandleObject(handle));
}

// Removes the handle; the object lives on while a caller still holds it.
std::shared_ptr<HandleObject> releaseHandle(uint32_t handle);

}  // namespace pellumo::win32
