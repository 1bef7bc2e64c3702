// TObject: the root of the class library. Objects are owned by their creator
// (or their TComponent owner) and freed with Free, which accepts nil.
#pragma once

namespace vcl {

class TObject {
public:
    TObject() = default;
    TObject(const TObject&) = delete;
    TObject& operator=(const TObject&) = delete;
    virtual ~TObject() = default;

    static void Free(TObject* object) { delete object; }
};

}  // namespace vcl
