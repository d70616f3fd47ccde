#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/core/Log.h"
#include "engine/core/Runtime.h"
#include "platform/camera/WebCameraFeed.h"
#include "platform/qrdecode/QrDecoder.h"

using namespace platform::camera;

namespace {

// The page as the feed sees it: answers when the test says, pictures of a
// known colour, every call written down.
class PageDouble : public WebCameraBridge {
 public:
  void Start(int feedId, Facing facing, int width, int height) override {
    calls.push_back("start " + std::to_string(feedId) + (facing == Facing::Rear ? " rear " : " front ") +
                    std::to_string(width) + "x" + std::to_string(height));
  }
  void Stop(int feedId) override { calls.push_back("stop " + std::to_string(feedId)); }
  bool CopyFrame(int, engine::Texture& texture) override {
    if (!pictureWaiting) return false;
    pictureWaiting = false;
    texture.Resize(64, 36);
    texture.Fill(engine::Color{0, 0, 1, 1});
    return true;
  }
  std::vector<std::string> calls;
  bool pictureWaiting = false;
};

std::optional<std::string> Decode(const CameraFeed& feed) {
  const auto& t = *feed.texture();
  return platform::qrdecode::CreateZxingDecoder()->Decode(t.data(), t.width(), t.height(),
                                                          platform::qrdecode::RowOrder::BottomFirst);
}

}  // namespace

TEST(WebCameraFeed, AsksThePageForTheRearCameraAndShowsItsPicturesOnceTheyCome) {
  engine::Runtime rt;
  auto page = std::make_shared<PageDouble>();
  WebCameraFeed feed(page);
  int started = 0;
  feed.started.AddListener([&] { ++started; });
  feed.Open(true, Facing::Rear);
  feed.Play();
  ASSERT_EQ(page->calls, std::vector<std::string>{"start " + std::to_string(feed.id()) + " rear 1280x720"});

  rt.Step(1.0 / 60);  // the player is still being asked
  EXPECT_EQ(started, 0);
  EXPECT_EQ(feed.width(), 16);

  page->pictureWaiting = true;
  rt.Step(1.0 / 60);
  EXPECT_EQ(started, 1);
  EXPECT_EQ(feed.width(), 64);
  EXPECT_EQ(feed.texture()->GetPixel(3, 3).b, 1.0f);
  EXPECT_EQ(feed.trouble(), CameraTrouble::None);

  feed.Stop();
  EXPECT_EQ(page->calls.back(), "stop " + std::to_string(feed.id()));
}

TEST(WebCameraFeed, EveryTroubleSaysWhyAndTurnsToTheCardTable) {
  // The page's answers: a refusal, no camera, a camera that failed.
  const struct {
    CameraTrouble trouble;
    const char* detail;
    const char* logged;
  } cases[] = {
      {CameraTrouble::Refused, "NotAllowedError", "the camera was not allowed (NotAllowedError)"},
      {CameraTrouble::Missing, "NotFoundError", "there is no camera the page may use (NotFoundError)"},
      {CameraTrouble::Failed, "", "the camera failed; showing the code cards"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(ToString(c.trouble));
    engine::Runtime rt;
    engine::LogCapture log;
    auto page = std::make_shared<PageDouble>();
    WebCameraFeed feed(page);
    int started = 0;
    feed.started.AddListener([&] { ++started; });
    feed.Play();
    WebCameraFeed::WithId(feed.id())->Fail(c.trouble, c.detail);

    EXPECT_EQ(feed.trouble(), c.trouble);
    EXPECT_TRUE(feed.onCards());
    EXPECT_NE(feed.error().find(c.logged), std::string::npos) << feed.error();
    EXPECT_TRUE(log.Contains(engine::LogLevel::Error, feed.error()));
    EXPECT_EQ(page->calls.back(), "stop " + std::to_string(feed.id())) << "the page lets the camera go";

    // The table shows at once, so the scan screen's preview is not left black.
    rt.Step(1.0 / 60);
    EXPECT_EQ(started, 1);
    EXPECT_EQ(feed.width(), 1280);
    EXPECT_EQ(feed.height(), 720);
    EXPECT_FALSE(Decode(feed)) << "no card is held up yet";

    // A late picture from the page, or a second answer, changes nothing.
    page->pictureWaiting = true;
    feed.Fail(CameraTrouble::Failed, "again");
    rt.Step(1.0 / 60);
    EXPECT_EQ(feed.trouble(), c.trouble);
    EXPECT_EQ(feed.width(), 1280);
  }
}

TEST(WebCameraFeed, OnCardsAHeldUpCardIsReadByTheDecoderAndCanBeTakenAway) {
  engine::Runtime rt;
  auto page = std::make_shared<PageDouble>();
  WebCameraFeed feed(page);
  feed.ShowCard("K3LV0RN-ST4RT-01");  // before any trouble: a real camera sees what is held up
  EXPECT_FALSE(feed.shownCard());

  feed.Play();
  feed.Fail(CameraTrouble::Refused, "");
  feed.ShowCard("K3LV0RN-ST4RT-01", "Start");
  rt.Step(1.0 / 60);
  EXPECT_EQ(Decode(feed), "K3LV0RN-ST4RT-01");

  // A text no code can hold leaves nothing in view rather than the old card.
  feed.ShowCard(std::string(4000, 'x'));
  EXPECT_EQ(feed.shownCard(), "K3LV0RN-ST4RT-01");

  feed.HideCard();
  rt.Step(1.0 / 60);
  EXPECT_FALSE(Decode(feed));
  EXPECT_FALSE(feed.shownCard());

  // A restart of the table (a switch of camera) still shows a picture.
  feed.ShowCard("K3LV0RN-END-0002");
  EXPECT_TRUE(feed.SwitchTo(Facing::Front));
  rt.Step(1.0 / 60);
  EXPECT_EQ(Decode(feed), "K3LV0RN-END-0002");
  EXPECT_EQ(page->calls.size(), 2u) << "the page is not asked again once the camera failed";
}

TEST(WebCameraFeed, AnAnswerForAFeedThatIsGoneFindsNothing) {
  auto page = std::make_shared<PageDouble>();
  int id = 0;
  {
    WebCameraFeed feed(page);
    feed.Play();
    id = feed.id();
    EXPECT_EQ(WebCameraFeed::WithId(id), &feed);
  }
  EXPECT_EQ(WebCameraFeed::WithId(id), nullptr);
  EXPECT_EQ(page->calls.back(), "stop " + std::to_string(id)) << "a feed that goes lets the camera go";
  WebCameraFeed other(page);
  EXPECT_NE(other.id(), id) << "ids are never reused";
}
