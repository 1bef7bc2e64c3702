/*
 * Implements TList, a bounds-checked vector of untyped pointers, and TStringList, a vector of
 * string and object pairs. Every TStringList change goes through Changed, which fires OnChange
 * only when no BeginUpdate bracket is open. Assign and ReadStrings wrap their bulk edits in one
 * bracket, so listeners hear once at EndUpdate. Their catch blocks close the bracket before
 * rethrowing, so a failure cannot leave reports suspended. DefineProperties links the list to form
 * streaming through ReadStrings and WriteStrings.
 */
#include "vcl/Lists.h"

#include "vcl/Streams.h"

#include <algorithm>
#include "vcl/SysUtils.h"
#include <cctype>

namespace vcl {
namespace {

[[noreturn]] void ListIndexError(int Index) {
    throw EListError("List index out of bounds (" + std::to_string(Index) + ")");
}


}  // namespace

int TList::Add(void* Item) {
    FItems.push_back(Item);
    return Count() - 1;
}

void TList::Insert(int Index, void* Item) {
    // Index may equal Count, which appends.
    if (Index < 0 || Index > Count()) ListIndexError(Index);
    FItems.insert(FItems.begin() + Index, Item);
}

void TList::Delete(int Index) {
    if (Index < 0 || Index >= Count()) ListIndexError(Index);
    FItems.erase(FItems.begin() + Index);
}

int TList::Remove(void* Item) {
    const int Index = IndexOf(Item);
    // Only the first occurrence goes; a missing item changes nothing and gives -1.
    if (Index >= 0) Delete(Index);
    return Index;
}

int TList::IndexOf(void* Item) const {
    auto it = std::find(FItems.begin(), FItems.end(), Item);
    return it == FItems.end() ? -1 : static_cast<int>(it - FItems.begin());
}

void* TList::Get(int Index) const {
    if (Index < 0 || Index >= Count()) ListIndexError(Index);
    return FItems[Index];
}

void TList::Clear() { FItems.clear(); }

int TStringList::Add(const std::string& S) { return AddObject(S, nullptr); }

int TStringList::AddObject(const std::string& S, TObject* AObject) {
    // Appending goes through InsertObject so that it reports through Changed exactly once.
    InsertObject(Count(), S, AObject);
    return Count() - 1;
}

void TStringList::Insert(int Index, const std::string& S) { InsertObject(Index, S, nullptr); }

void TStringList::InsertObject(int Index, const std::string& S, TObject* AObject) {
    if (Index < 0 || Index > Count()) ListIndexError(Index);
    FItems.insert(FItems.begin() + Index, Item{S, AObject});
    Changed();
}

void TStringList::Delete(int Index) {
    // Called only for its bounds check, which throws EListError before erase could touch an
    // invalid position.
    At(Index);
    FItems.erase(FItems.begin() + Index);
    Changed();
}

void TStringList::Clear() {
    // Clearing an empty list reports nothing.
    if (FItems.empty()) return;
    FItems.clear();
    Changed();
}

void TStringList::Assign(TPersistent* Source) {
    auto* from = dynamic_cast<TStringList*>(Source);
    if (!from) {
        TPersistent::Assign(Source);
        return;
    }
    // Assigning a list to itself would otherwise clear the source before copying it.
    if (from == this) return;
    BeginUpdate();
    try {
        Clear();
        // Object pointers are copied as they are; both lists then refer to the same objects.
        for (int i = 0; i < from->Count(); ++i) AddObject(from->Strings(i), from->Objects(i));
    } catch (...) {
        EndUpdate();
        throw;
    }
    EndUpdate();
}

bool TStringList::Equals(const TStringList* Other) const {
    if (!Other || Other->Count() != Count()) return false;
    for (int i = 0; i < Count(); ++i)
        if (Other->FItems[i].S != FItems[i].S) return false;
    return true;
}

void TStringList::EndUpdate() {
    // An EndUpdate with no open bracket is ignored. Closing the last bracket reports once, whether
    // or not anything changed.
    if (FUpdateCount > 0 && --FUpdateCount == 0) Changed();
}

void TStringList::Changed() {
    if (FUpdateCount == 0 && OnChange) OnChange(this);
}

// Written when the texts differ from the ancestor's (a list) or, without
// one, when there are any.
void TStringList::DefineProperties(TFiler* Filer) {
    TPersistent::DefineProperties(Filer);
    bool hasData = Count() > 0;
    if (TPersistent* ancestor = Filer->Ancestor()) {
        // An ancestor that is not a string list always makes the texts be written; an equal list
        // suppresses them.
        auto* list = dynamic_cast<TStringList*>(ancestor);
        hasData = !list || !Equals(list);
    }
    Filer->DefineProperty("Strings", [this](TReader* R) { ReadStrings(R); }, [this](TWriter* W) { WriteStrings(W); }, hasData);
}

void TStringList::ReadStrings(TReader* Reader) {
    Reader->ReadListBegin();
    BeginUpdate();
    try {
        Clear();
        while (!Reader->EndOfList()) Add(Reader->ReadString());
        Reader->ReadListEnd();
    } catch (...) {
        EndUpdate();
        throw;
    }
    EndUpdate();
}

void TStringList::WriteStrings(TWriter* Writer) {
    Writer->WriteListBegin();
    for (int i = 0; i < Count(); ++i) Writer->WriteString(Strings(i));
    Writer->WriteListEnd();
}

int TStringList::IndexOf(const std::string& S) const {
    for (int i = 0; i < Count(); ++i) {
        // SameText is used here, so "ABC" finds "abc"; the first match wins.
        if (vcl::SameText(FItems[i].S, S)) return i;
    }
    return -1;
}

const TStringList::Item& TStringList::At(int Index) const {
    if (Index < 0 || Index >= Count()) ListIndexError(Index);
    return FItems[Index];
}

const std::string& TStringList::Strings(int Index) const { return At(Index).S; }
TObject* TStringList::Objects(int Index) const { return At(Index).Object; }

void TStringList::SetObject(int Index, TObject* AObject) {
    // Called only for its bounds check before the slot is written.
    At(Index);
    FItems[Index].Object = AObject;
}

}  // namespace vcl
