#include "vcl/Classes.h"

#include "vcl/SysUtils.h"

#include <algorithm>
#include <strings.h>

namespace vcl {

void TPersistent::Assign(TPersistent* Source) {
    const std::string from = Source ? Source->ClassName() : "nil";
    throw Exception("Cannot assign a " + from + " to a " + ClassName());
}

TComponent::TComponent(TComponent* AOwner) {
    if (AOwner) AOwner->InsertComponent(this);
}

void TComponent::BeforeDestruction() { FComponentState.Include(TComponentStateItem::csDestroying); }

// The owner frees what it owns, the last created first.
TComponent::~TComponent() {
    FComponentState.Include(TComponentStateItem::csDestroying);
    while (!FComponents.empty()) {
        TComponent* last = FComponents.back();
        FComponents.pop_back();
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

void TComponent::Loaded() { FComponentState.Exclude(TComponentStateItem::csLoading); }

void TComponent::LoadedTree() {
    for (TComponent* c : std::vector<TComponent*>(FComponents)) c->LoadedTree();
    Loaded();
}

}  // namespace vcl
