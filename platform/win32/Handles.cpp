#include "win32/Handles.h"

#include <mutex>
#include <unordered_map>

namespace pellumo::win32 {
namespace {

// Values step by 4 from 0x1000, as on Windows, and stay below the window
// handles, which start at 1 << 20.
constexpr uint32_t kFirst = 0x1000;
constexpr uint32_t kLimit = 1u << 20;

struct Table {
    std::mutex lock;
    std::unordered_map<uint32_t, std::shared_ptr<HandleObject>> objects;
    uint32_t next = kFirst;
};

// Never taken down: objects are still closed at exit, after statics made
// later than the table may be gone; the process's end frees what is left.
Table& table() {
    static Table* t = new Table;
    return *t;
}

}  // namespace

uint32_t allocHandle(std::shared_ptr<HandleObject> object) {
    Table& t = table();
    std::lock_guard<std::mutex> guard(t.lock);
    if (t.objects.size() >= (kLimit - kFirst) / 4) return 0;
    while (t.objects.count(t.next)) {
        t.next += 4;
        if (t.next >= kLimit) t.next = kFirst;
    }
    const uint32_t value = t.next;
    t.next += 4;
    if (t.next >= kLimit) t.next = kFirst;
    t.objects.emplace(value, std::move(object));
    return value;
}

std::shared_ptr<HandleObject> lookupHandleObject(uint32_t handle) {
    Table& t = table();
    std::lock_guard<std::mutex> guard(t.lock);
    auto it = t.objects.find(handle);
    return it == t.objects.end() ? nullptr : it->second;
}

std::shared_ptr<HandleObject> releaseHandle(uint32_t handle) {
    Table& t = table();
    std::lock_guard<std::mutex> guard(t.lock);
    auto it = t.objects.find(handle);
    if (it == t.objects.end()) return nullptr;
    auto object = std::move(it->second);
    t.objects.erase(it);
    return object;
}

}  // namespace pellumo::win32
