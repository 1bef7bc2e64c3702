// Event types of the assistant's units.
#pragma once

#include "vcl/Object.h"
#include "win32/Windows.h"

#include <cstdint>
#include <functional>

typedef uint32_t Cardinal;

using TNotifyEvent = std::function<void(vcl::TObject* Sender)>;
using TPlayEvent = std::function<void(vcl::TObject* Sender, Cardinal RequestID)>;
using TIdleEvent = std::function<void(vcl::TObject* Sender, int Level, bool& Handled)>;

// A uniformly random number from 0 to Range - 1 (0 when Range is 0). Each
// thread draws from its own generator, seeded from the clock.
unsigned Random(unsigned Range);

// Holds a critical section for the life of the scope, also through an exception.
class TCriticalSectionGuard {
public:
    explicit TCriticalSectionGuard(CRITICAL_SECTION* Lock) : FLock(Lock) { EnterCriticalSection(FLock); }
    ~TCriticalSectionGuard() { LeaveCriticalSection(FLock); }
    TCriticalSectionGuard(const TCriticalSectionGuard&) = delete;
    TCriticalSectionGuard& operator=(const TCriticalSectionGuard&) = delete;

private:
    CRITICAL_SECTION* FLock;
};

// ---- The balloon's dialog types ------------------------------------------------

#include "vcl/Classes.h"

namespace vcl {
class TControl;
}

// The command buttons of the tips balloon.
enum TTipsDlgBtn : uint8_t { tbClose = 0, tbNext = 1, tbBack = 2 };
using TTipsDlgButtons = vcl::TSet<TTipsDlgBtn>;
// The buttons of the guide balloon; the two paging buttons are not switchable.
enum TGuideDlgBtn : uint8_t { gbClose = 0, gbOptions = 1, gbTips = 2, gbSearch = 3, gbBackPage = 4, gbNextPage = 5 };
using TGuideDlgCmdBtn = TGuideDlgBtn;  // gbClose..gbSearch
using TGuideDlgButtons = vcl::TSet<TGuideDlgCmdBtn>;

using TTopicClickEvent = std::function<void(vcl::TObject* Sender, int TopicID)>;
using TCustomLabelEvent = std::function<void(vcl::TObject* Sender, vcl::TControl* TheLabel)>;

// The type of the component's design-time About entry; it has no behaviour.
class TAboutMe : public vcl::TObject {};
