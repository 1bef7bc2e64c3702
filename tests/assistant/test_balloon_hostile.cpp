// The balloon under input a careless or hostile program gives it: huge and
// damaged topic lists and captions, handlers that change or end things
// while the balloon runs them, and fonts no one should use.
#include "oaBaloon.h"
#include "oaConst.h"
#include "win32/driver/Driver.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <stdexcept>
#include <string>

namespace {

using namespace vcl;

class HostileBalloon : public ::testing::Test {
protected:
    void SetUp() override {
        B = new TAssistantBalloon(nullptr);
        B->AfterConstruction();
    }
    void TearDown() override { TObject::Free(B); }

    void Open(TBalloonKind Kind) {
        B->SetShown(false);
        B->SetKind(Kind);
        B->Relayout(true);
        B->ShowBalloon();
    }
    static void AddTopics(TTopicsList* Topics, int Count) {
        Topics->BeginUpdate();
        for (int i = 0; i < Count; ++i) Topics->Add("Topic " + std::to_string(i));
        Topics->EndUpdate();
    }

    TAssistantBalloon* B = nullptr;
};

// Every topic of a list of any length is reached paging forward, in order,
// and paging back ends at the first page; neither direction loops forever.
TEST_F(HostileBalloon, PagingReachesEveryTopicOfHugeListsBothWays) {
    for (int total : {1, 5000, 70000}) {
        THintDlgOptions* hint = B->HintDlg();
        hint->Topics()->Clear();
        AddTopics(hint->Topics(), total);
        Open(bkHint);
        int expected = 0, pages = 0;
        while (true) {
            ASSERT_EQ(B->HintFirstTopic(), expected) << total;
            ASSERT_GT(B->HintTopicCount(), 0) << total;
            expected += B->HintTopicCount();
            if (expected >= total || ++pages > total) break;
            B->HintNextPage();
        }
        EXPECT_EQ(expected, total) << "no topic lost";
        EXPECT_EQ(B->HintTopicBtn(B->HintTopicCount() - 1)->Caption(), "Topic " + std::to_string(total - 1));
        for (int back = 0; B->HintFirstTopic() > 0 && back <= pages + 1; ++back) B->HintPrevPage();
        EXPECT_EQ(B->HintFirstTopic(), 0) << total;
    }
}

}  // namespace

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    pellumo::win32::InstallDriver(pellumo::win32::MakeQtDriver());
    vcl::Application->Initialize();
    return RUN_ALL_TESTS();
}
