#include "content/scenes/InfoOverlay.h"

#include <array>
#include <string>
#include <string_view>

#include "content/art/Art.h"
#include "content/scenes/UiKit.h"
#include "engine/ui/SwipeDetector.h"
#include "game/animals/InfoScreenController.h"

namespace kelvorn::content {

using engine::SceneObject;
using engine::ui::TextAnchor;

namespace {

// Above every screen and bar of both scenes.
constexpr int kSortingOrder = 100;
// One page of the strip is one reference screen wide, so the pages beside
// the current one lie off the screen; the strip is four pages wide, and a
// quarter of it is one page.
constexpr float kPage = 1080;
// The strip's height on the screen, as a fraction from the bottom: its
// anchored y stays 0 while it slides.
constexpr float kStripAnchorY = 0.345f;

engine::ui::Image& AddPicture(SceneObject& o, engine::Color plain, std::string_view name) {
  auto sprite = Sprite(name);
  const engine::Color color = sprite ? Palette::White : plain;
  return AddImage(o, color, std::move(sprite));
}

SceneObject* Build(engine::Runtime& rt) {
  auto& root = MakeCanvas(rt, "InstructionScreen", kSortingOrder);
  // The backdrop takes every touch, so nothing under the overlay is tapped through it.
  auto& backdrop = Fill(rt, "InfoBackdrop", root);
  auto background = Sprite("Background");
  AddImage(backdrop, background ? Palette::White : Palette::Sea, background, true);

  auto& header = Node(rt, "InfoHeader", root, {0.5f, 1}, {0, -110}, {640, 140});
  AddTerm(header, "INFO_HEADER", 64, Palette::White, TextAnchor::MiddleCenter, true);
  auto& back = MakeButton(rt, "InfoBackButton", root, {0, 1}, {110, -110}, {150, 150},
                          {.plate = Palette::Sun, .icon = Sprite("IconClose"), .label = ""});

  // A swipe anywhere over the picture and the text pages.
  auto& swipeArea = Node(rt, "InfoSwipeArea", root, {0.5f, 0.5f}, {0, 120}, {1080, 1300});
  AddImage(swipeArea, engine::Color{0, 0, 0, 0}, nullptr, true);
  auto& swipe = swipeArea.AddComponent<engine::ui::SwipeDetector>();

  auto& frame = Node(rt, "InfoPictureFrame", root, {0.5f, 1}, {0, -620}, {860, 780});
  AddImage(frame, engine::Color{0.04f, 0.2f, 0.43f, 0.55f});
  auto& picture = Fill(rt, "InfoImage", frame, 20, 20, 20, 20);
  AddImage(picture, Palette::White).preserveAspect = true;

  auto& strip = Node(rt, "InfoContent", root, {0.5f, kStripAnchorY}, {-kPage / 2, 0}, {4 * kPage, 420}, {0, 0.5f});
  for (int k = 0; k < InfoScreenController::Pages; ++k) {
    const std::string n = std::to_string(k + 1);
    auto& card = Node(rt, "InfoPage" + n, strip, {0, 0.5f}, {kPage / 2 + kPage * static_cast<float>(k), 0}, {940, 420});
    AddPicture(card, Palette::Foam, "Panel");
    auto& title = Node(rt, "Title", card, {0.5f, 1}, {0, -75}, {840, 80});
    AddTerm(title, "INFO_TITLE_" + n, 48, Palette::Sea, TextAnchor::MiddleCenter, true);
    auto& text = Fill(rt, "Text", card, 50, 40, 50, 125);
    AddTerm(text, "INFO_TEXT_" + n, 38, Palette::Ink, TextAnchor::MiddleCenter);
  }

  // Arrows either side of the dots.
  auto& left = MakeButton(rt, "InfoArrowLeft", root, {0.5f, 0}, {-400, 360}, {150, 130},
                          {.plate = Palette::Sun, .icon = Sprite("IconPrevious"), .label = ""});
  auto& right = MakeButton(rt, "InfoArrowRight", root, {0.5f, 0}, {400, 360}, {150, 130},
                           {.plate = Palette::Sun, .icon = Sprite("IconNext"), .label = ""});
  std::array<engine::Ref<SceneObject>, InfoScreenController::Pages> dots;
  for (int k = 0; k < InfoScreenController::Pages; ++k) {
    auto& dot = Node(rt, "InfoDot" + std::to_string(k + 1), root, {0.5f, 0},
                     {(static_cast<float>(k) - 2) * 80, 360}, {40, 40});
    AddPicture(dot, Palette::Foam, "Dot").color = engine::Color{0.93f, 0.97f, 1, 0.7f};
    dots[static_cast<std::size_t>(k)] = &dot;
  }
  auto& highlight = Node(rt, "InfoDotCurrent", root, {0.5f, 0}, {-160, 360}, {58, 58});
  auto& highlightImage = AddPicture(highlight, Palette::Sun, "Dot");
  highlightImage.color = Palette::Sun;

  // The two links of the venue's site.
  auto& codes = MakeButton(rt, "InfoDownloadCodes", root, {0.5f, 0}, {-250, 190}, {480, 140},
                           {.plate = Palette::Kelp, .label = "INFO_DOWNLOAD_CODES", .fontSize = 38,
                            .labelColor = Palette::White});
  auto& privacy = MakeButton(rt, "InfoPrivacy", root, {0.5f, 0}, {250, 190}, {480, 140},
                             {.plate = Palette::Sea, .label = "INFO_PRIVACY", .fontSize = 38,
                              .labelColor = Palette::White});

  auto& info = root.AddComponent<InfoScreenController>();
  info.objectParent = &root;
  info.SpriteArray = {Sprite("InfoPage1"), Sprite("InfoPage2"), Sprite("InfoPage3"), Sprite("InfoPage4"),
                      Sprite("InfoPage5")};
  info.InfoImage = &picture;
  info.ArrowL = &left.object();
  info.ArrowR = &right.object();
  info.CirclesArray = dots;
  info.BlueCircle = &highlight;
  info.backButton = &back;
  info.downloadQR = &codes;
  info.privacyBTN = &privacy;
  info.infoContent = strip.GetComponent<engine::ui::RectTransform>();

  // The controls bound to the paging operations.
  engine::Ref<InfoScreenController> ref(&info);
  right.onClick.AddListener([ref] {
    if (ref) ref->NextInfo();
  });
  left.onClick.AddListener([ref] {
    if (ref) ref->PreviousInfo();
  });
  swipe.onSwipe.AddListener([ref](engine::ui::SwipeDetector::Direction d) {
    if (ref) ref->SwipeScreen(static_cast<int>(d));
  });
  return &root;
}

}  // namespace

void RegisterInfoOverlay(engine::Runtime& rt) { rt.RegisterTemplate(InstructionScreenPath, Build); }

}  // namespace kelvorn::content
