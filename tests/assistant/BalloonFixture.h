// A balloon made as the component makes it, and opened as the component
// opens a kind; shared by the balloon's test programs.
#pragma once

#include "assistant/oaBaloon.h"

#include <gtest/gtest.h>

#include <string>

class BalloonTest : public ::testing::Test {
protected:
    void SetUp() override {
        B = new TAssistantBalloon(nullptr);
        B->AfterConstruction();
    }
    void TearDown() override { vcl::TObject::Free(B); }

    // Hide, set the kind, lay out, show.
    void Open(TBalloonKind Kind) {
        B->SetShown(false);
        B->SetKind(Kind);
        B->Relayout(true);
        B->ShowBalloon();
    }
    static void AddTopics(TTopicsList* Topics, int Count, const std::string& Prefix = "Topic ") {
        Topics->BeginUpdate();
        for (int i = 0; i < Count; ++i) Topics->Add(Prefix + std::to_string(i));
        Topics->EndUpdate();
    }

    TAssistantBalloon* B = nullptr;
};
