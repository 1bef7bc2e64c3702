// TList (a list of pointers) and TStringList (strings, each with an object
// slot), as far as the suite uses them. Indices outside the list raise
// EListError, as in the class library.
#pragma once

#include "vcl/Classes.h"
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

// Every change reports through OnChange, once per BeginUpdate/EndUpdate
// bracket (EndUpdate reports even when nothing changed, as the class library
// does). Stored in a form as the property "Strings".
class TStringList : public TPersistent {
public:
    virtual int Add(const std::string& S);
    virtual int AddObject(const std::string& S, TObject* AObject);
    virtual void Insert(int Index, const std::string& S);
    virtual void InsertObject(int Index, const std::string& S, TObject* AObject);
    virtual void Delete(int Index);
    virtual void Clear();
    // Another string list: its texts and objects replace these (one report);
    // anything else is the class library's assignment error.
    void Assign(TPersistent* Source) override;
    void DefineProperties(TFiler* Filer) override;
    // Case-insensitive (ASCII letters), as the class library compares by default.
    int IndexOf(const std::string& S) const;
    int Count() const { return static_cast<int>(FItems.size()); }
    const std::string& Strings(int Index) const;
    TObject* Objects(int Index) const;
    void SetObject(int Index, TObject* AObject);
    // Same texts in the same order.
    bool Equals(const TStringList* Other) const;

    void BeginUpdate() { ++FUpdateCount; }
    void EndUpdate();
    int UpdateCount() const { return FUpdateCount; }
    TNotifyEvent OnChange;

protected:
    void Changed();

private:
    struct Item {
        std::string S;
        TObject* Object;
    };
    const Item& At(int Index) const;
    void ReadStrings(TReader* Reader);
    void WriteStrings(TWriter* Writer);
    std::vector<Item> FItems;
    int FUpdateCount = 0;
};

}  // namespace vcl
