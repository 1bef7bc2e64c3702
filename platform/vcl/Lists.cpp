#include "vcl/Lists.h"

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
    if (Index < 0 || Index > Count()) ListIndexError(Index);
    FItems.insert(FItems.begin() + Index, Item);
}

void TList::Delete(int Index) {
    if (Index < 0 || Index >= Count()) ListIndexError(Index);
    FItems.erase(FItems.begin() + Index);
}

int TList::Remove(void* Item) {
    const int Index = IndexOf(Item);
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
    FItems.push_back(Item{S, AObject});
    return Count() - 1;
}

void TStringList::Delete(int Index) {
    At(Index);
    FItems.erase(FItems.begin() + Index);
}

void TStringList::Clear() { FItems.clear(); }

int TStringList::IndexOf(const std::string& S) const {
    for (int i = 0; i < Count(); ++i) {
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
    At(Index);
    FItems[Index].Object = AObject;
}

}  // namespace vcl
