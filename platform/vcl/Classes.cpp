/*
 * Keeps the owner tree of components and the two-way free-notification links between them. A
 * component joins its owner's list when it is constructed and leaves it when it is destroyed. The
 * destructor first unlinks and notifies its notification partners, then frees what it owns, newest
 * first. Each free-notification link is listed on both sides, so whichever of the two goes first
 * removes itself from the other.
 */
#include "vcl/Classes.h"

#include "vcl/SysUtils.h"

#include <algorithm>
#include <strings.h>

namespace vcl {

void TPersistent::Assign(TPersistent* Source) {
    const std::string from = Source ? Source->ClassName() : "nil";
    // The base class copies nothing: an Assign that is not overridden throws, naming both classes
    // ("nil" for a null Source).
    throw Exception("Cannot assign a " + from + " to a " + ClassName());
}

TComponent::TComponent(TComponent* AOwner) {
    if (AOwner) AOwner->InsertComponent(this);
}

void TComponent::BeforeDestruction() { FComponentState.Include(TComponentStateItem::csDestroying); }

// The owner frees what it owns, the last created first.
TComponent::~TComponent() {
    FComponentState.Include(TComponentStateItem::csDestroying);
    while (!FFreeNotifies.empty()) {
        TComponent* other = FFreeNotifies.back();
        FFreeNotifies.pop_back();
        // The back link goes before Notification, so the other's later destruction does not reach
        // this freed object.
        std::erase(other->FFreeNotifies, this);
        other->Notification(this, TOperation::opRemove);
    }
    while (!FComponents.empty()) {
        TComponent* last = FComponents.back();
        FComponents.pop_back();
        // Cleared first, so the child's destructor does not call RemoveComponent on this owner.
        last->FOwner = nullptr;
        TObject::Free(last);
    }
    if (FOwner) FOwner->RemoveComponent(this);
}

TComponent* TComponent::FindComponent(const std::string& AName) const {
    for (TComponent* c : FComponents)
        if (!AName.empty() && strcasecmp(c->Name.c_str(), AName.c_str()) == 0) return c;
    return nullptr;
}

void TComponent::InsertComponent(TComponent* AComponent) {
    // A component has one owner at most: moving it drops it from the old owner's list first.
    if (AComponent->FOwner) AComponent->FOwner->RemoveComponent(AComponent);
    FComponents.push_back(AComponent);
    AComponent->FOwner = this;
}

void TComponent::RemoveComponent(TComponent* AComponent) {
    auto it = std::find(FComponents.begin(), FComponents.end(), AComponent);
    if (it == FComponents.end()) return;
    FComponents.erase(it);
    AComponent->FOwner = nullptr;
}

void TComponent::FreeNotification(TComponent* AComponent) {
    // Null and self are ignored, and neither list takes a duplicate.
    if (!AComponent || AComponent == this) return;
    if (std::find(FFreeNotifies.begin(), FFreeNotifies.end(), AComponent) == FFreeNotifies.end()) FFreeNotifies.push_back(AComponent);
    if (std::find(AComponent->FFreeNotifies.begin(), AComponent->FFreeNotifies.end(), this) == AComponent->FFreeNotifies.end())
        AComponent->FFreeNotifies.push_back(this);
}

void TComponent::RemoveFreeNotification(TComponent* AComponent) {
    if (!AComponent) return;
    std::erase(FFreeNotifies, AComponent);
    std::erase(AComponent->FFreeNotifies, this);
}

void TComponent::Loaded() { FComponentState.Exclude(TComponentStateItem::csLoading); }

void TComponent::LoadedTree() {
    // The walk goes over a copy, so Loaded may add or remove owned components without disturbing
    // it.
    for (TComponent* c : std::vector<TComponent*>(FComponents)) c->LoadedTree();
    Loaded();
}

}  // namespace vcl
