// TObject: the root of the class library. Objects are owned by their creator
// (or their TComponent owner) and freed with Free, which accepts nil and runs
// BeforeDestruction (where forms raise OnDestroy) while the whole object
// still exists.
#pragma once

#include <string>

namespace vcl {

class TObject {
public:
    TObject() = default;
    TObject(const TObject&) = delete;
    TObject& operator=(const TObject&) = delete;
    virtual ~TObject() = default;

    // Called once the most derived constructor has finished (by Create below
    // and by TApplication::CreateForm); forms raise OnCreate here.
    virtual void AfterConstruction() {}
    virtual void BeforeDestruction() {}

    // The class's own name without namespaces, e.g. "TForm1".
    std::string ClassName() const;

    static void Free(TObject* object) {
        if (!object) return;
        object->BeforeDestruction();
        delete object;
    }
};

// new T(args...) followed by AfterConstruction, as Delphi's constructors do.
template <class T, class... Args>
T* Create(Args&&... args) {
    T* object = new T(static_cast<Args&&>(args)...);
    object->AfterConstruction();
    return object;
}

}  // namespace vcl
