// TList (a list of pointers) and TStringList (strings, each with an object
// slot), as far as the suite uses them. Indices outside the list raise
// EListError, as in the class library.
#pragma once

#include "vcl/Object.h"
#include "vcl/SysUtils.h"

#include <string>
#include <vector>

namespace vcl {

class EListError : public Exception {
public:
    using Exception::Exception;
};

class TList : public TObject {
public:
    ~TList() override = default;

    int Add(void* Item);
    void Insert(int Index, void* Item);
    void Delete(int Index);
    // Removes the first occurrence; returns its former index or -1.
    int Remove(void* Item);
    int IndexOf(void* Item) const;
    void* Get(int Index) const;
    void* First() const { return Get(0); }
    int Count() const { return static_cast<int>(FItems.size()); }
    virtual void Clear();

private:
    std::vector<void*> FItems;
};

class TStringList : public TObject {
public:
    int Add(const std::string& S);
    int AddObject(const std::string& S, TObject* AObject);
    void Delete(int Index);
    virtual void Clear();
    // Case-insensitive (ASCII letters), as the class library compares by default.
    int IndexOf(const std::string& S) const;
    int Count() const { return static_cast<int>(FItems.size()); }
    const std::string& Strings(int Index) const;
    TObject* Objects(int Index) const;
    void SetObject(int Index, TObject* AObject);

private:
    struct Item {
        std::string S;
        TObject* Object;
    };
    const Item& At(int Index) const;
    std::vector<Item> FItems;
};

}  // namespace vcl
