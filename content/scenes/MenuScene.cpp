/*
 * Builds the menu scene as one tree of objects: a Managers object, then a canvas holding the
 * splash, language, main, inventory, animal and score pages. BuildMenuScene calls one builder per
 * page, and each builder creates its objects first and then hands pointers to them to the
 * controller components, which take over from there. The managers come first because the splash
 * page registers itself with the ScreenManager as the start screen. Within a page, creation order
 * is also drawing order, so what has to lie on top is made later. The two bar functions can be
 * called for a page of any builder and give each page its own bar and script.
 */
#include "content/scenes/MenuScene.h"

#include "content/art/Art.h"
#include "content/scenes/InfoOverlay.h"
#include "content/scenes/UiKit.h"
#include "engine/audio/AudioSource.h"
#include "engine/ui/AspectRatioFitter.h"
#include "engine/ui/RawImage.h"
#include "engine/video/VideoPlayer.h"
#include "engine/ui/InputField.h"
#include "engine/ui/Toggle.h"
#include "engine/resources/Resources.h"
#include "game/animals/AnimalExtension.h"
#include "game/animals/AnimalItem.h"
#include "game/animals/AnimalScreenController.h"
#include "game/animals/AnimalUtil.h"
#include "game/animals/ResourcesDirectories.h"
#include "game/animals/InventoryScreenController.h"
#include "game/animals/MainScreenController.h"
#include "game/leaderboard/CloudDbInit.h"
#include "game/leaderboard/OpenRanking.h"
#include "game/progress/PlayTimeManager.h"
#include "game/progress/ScoreManager.h"
#include "game/progress/ScoreScreenController.h"
#include "game/progress/Timer.h"
#include "game/qr/ArSupportChecker.h"
#include "game/screens/BottomBarScript.h"
#include "game/screens/LanguageSelectionScreen.h"
#include "game/screens/OnBoardingController.h"
#include "game/screens/OnBoardingPanel.h"
#include "game/screens/ScreenManager.h"
#include "game/screens/SplashScreenController.h"
#include "game/screens/TopBarScript.h"

namespace kelvorn::content {

using engine::SceneObject;
using engine::ui::TextAnchor;

namespace {

// Heights of the two bars. The pages measure their own content from these as well as the bars
// themselves, so a change here moves titles, tiles, cards and buttons along with the bar. The tile
// grid has a fixed height, so a taller bar needs its fit checked again.
constexpr float kTopBar = 200;
constexpr float kBottomBar = 230;

// A picture in its own colours, or the plain colour when it is missing.
engine::ui::Image& AddPicture(SceneObject& o, engine::Color plain, std::string_view name, bool raycastTarget = false) {
  auto sprite = Sprite(name);
  // The colour is chosen before the sprite is moved into AddImage, because the pointer can't be
  // tested reliably afterwards. White as the tint leaves the picture's colours unchanged.
  const engine::Color color = sprite ? Palette::White : plain;
  return AddImage(o, color, std::move(sprite), raycastTarget);
}

// Gives the page its heading, with y measured from the page's top edge, so negative values go
// down. It returns the object rather than the text so that the animal and score pages can fetch
// the Localizer from it and give it to their controllers.
SceneObject& Title(engine::Runtime& rt, SceneObject& page, const std::string& term, float y) {
  auto& o = Node(rt, "Title", page, {0.5f, 1}, {0, y}, {980, 140});
  AddTerm(o, term, 72, Palette::White, TextAnchor::MiddleCenter, true);
  return o;
}

// Takes the manager because this page is the one registered as its startScreen. The keep-on-stack
// flag is off, so that the splash isn't kept as a screen to go back to.
void BuildSplash(engine::Runtime& rt, SceneObject& canvas, ScreenManager& manager) {
  auto& page = MakePage(rt, "SplashScreen", canvas, nullptr, Palette::DeepSea);
  auto& picture = Fill(rt, "SplashImage", page);
  auto& image = AddImage(picture, Palette::White, Sprite("Splash"));
  auto& splash = page.AddComponent<SplashScreenController>();
  splash.splashImage = &image;
  manager.startScreen = &splash;
  manager.startScreenKeepOnStack = false;
}

// The words on this page are fixed text in both languages instead of terms, since the visitor
// hasn't picked a language when reading them. For the same reason termLabel is false on both
// buttons: "Polski" and "English" are the labels themselves, not keys to look up.
void BuildLanguageSelection(engine::Runtime& rt, SceneObject& canvas) {
  auto& page = MakePage(rt, "LanguageSelectionScreen", canvas, Sprite("Background"));
  auto& logo = Node(rt, "Logo", page, {0.5f, 1}, {0, -330}, {760, 380});
  AddImage(logo, Palette::White, Sprite("LogoEnglish")).preserveAspect = true;
  auto& ask = Node(rt, "Question", page, {0.5f, 0.5f}, {0, 330}, {980, 200});
  AddText(ask, "Wybierz język\nChoose your language", 64, Palette::White, TextAnchor::MiddleCenter, true);
  ButtonStyle polish{.plate = Palette::Sun, .icon = Sprite("FlagPolish"), .label = "Polski", .termLabel = false,
                     .fontSize = 56};
  ButtonStyle english{.plate = Palette::Sun, .icon = Sprite("FlagEnglish"), .label = "English", .termLabel = false,
                      .fontSize = 56};
  // Centres 360 apart with a height of 300 leave a gap of 60 between the buttons.
  auto& pl = MakeButton(rt, "PolishButton", page, {0.5f, 0.5f}, {0, 0}, {640, 300}, polish);
  auto& en = MakeButton(rt, "EnglishButton", page, {0.5f, 0.5f}, {0, -360}, {640, 300}, english);
  auto& screen = page.AddComponent<LanguageSelectionScreen>();
  screen.selectPolishBtn = &pl;
  screen.selectEnglishBtn = &en;
}

void BuildOnboardingPanel(engine::Runtime& rt, SceneObject& page) {
  // Kept above the main screen's hint so the hint does not show under it,
  // and below the timer widget so the slid-in widget stays in view.
  // Wide enough that no letter of the hint peeks out beside it.
  auto& panel = Node(rt, "OnBoardingPanel", page, {0.5f, 0.5f}, {0, -130}, {980, 900});
  // The plate takes touches. The panel spans 320 above to 580 below the page's centre, so the play
  // button at -265 lies under it and would otherwise be tapped through it.
  AddPicture(panel, Palette::Foam, "Panel", true);
  auto& text = Node(rt, "OnBoardingText", panel, {0.5f, 1}, {0, -250}, {840, 380});
  AddTerm(text, "ONBOARDING_TEXT", 48, Palette::Ink);
  auto& toggleRow = Node(rt, "DontShowToggle", panel, {0.5f, 0}, {0, 330}, {840, 110});
  // The whole row takes the tap, so the label ticks the box too.
  AddImage(toggleRow, engine::Color{0, 0, 0, 0}, nullptr, true);
  // The box covers 10 to 100 of the row's 840, and the label starts at 150 (470 less half of 640).
  auto& box = Node(rt, "Box", toggleRow, {0, 0.5f}, {55, 0}, {90, 90});
  AddImage(box, Palette::White, nullptr, true);
  auto& check = Node(rt, "Checkmark", box, {0.5f, 0.5f}, {0, 0}, {60, 60});
  auto& checkImage = AddPicture(check, Palette::Kelp, "Check");
  auto& label = Node(rt, "Label", toggleRow, {0, 0.5f}, {470, 0}, {640, 110});
  AddTerm(label, "ONBOARDING_DONT_SHOW", 40, Palette::Ink, TextAnchor::MiddleLeft);
  auto& toggle = toggleRow.AddComponent<engine::ui::Toggle>();
  // Just the checkmark is the toggle's graphic; the box is a picture of its own, so it stays
  // visible as an empty square when the toggle is off.
  toggle.graphic = &checkImage;
  auto& ok = MakeButton(rt, "GoToMainMenu", panel, {0.5f, 0}, {0, 150}, {520, 150},
                        {.plate = Palette::Kelp, .label = "ONBOARDING_OK", .labelColor = Palette::White});
  auto& onboarding = panel.AddComponent<OnBoardingController>();
  onboarding.toggle = &toggle;
  onboarding.goToMainMenu = &ok;
  // After the controller: its button saves the toggle, then closes.
  panel.AddComponent<OnBoardingPanel>().closeButton = &ok;
}

void BuildTimerWidget(engine::Runtime& rt, SceneObject& page) {
  // The widget slides between two fixed local x values only 166.1 units
  // apart. The dock's scale makes those units 1.4 pixels, so the slid-in
  // part is wide enough for the time at a readable size, and the widget's
  // inverse scale keeps its own layout in plain pixels. At rest the panel
  // lies just past the right edge, only its tab showing.
  constexpr float kDockScale = 1.4f, kWidth = 420, kShown = kDockScale * (Timer::HiddenX - Timer::ShownX);
  // The dock's offset cancels the widget's hidden position. At HiddenX the widget's centre lies
  // kWidth / 2 - 1.4 * HiddenX + 1.4 * HiddenX = 210 past the right edge, so its left side sits
  // exactly on that edge. At ShownX it has moved left by 1.4 * 166.1, about 232.5, which is
  // kShown. The height of -460 puts the widget's top at -365, just under the title, which ends at
  // -360.
  auto& dock = Node(rt, "TimerDock", page, {1, 1}, {kWidth / 2 - kDockScale * Timer::HiddenX, -460}, {0, 0});
  dock.SetLocalScale({kDockScale, kDockScale, 1});
  auto& widget = Node(rt, "TimerWidget", dock, {0.5f, 0.5f}, {Timer::HiddenX, 0}, {kWidth, 190});
  // 1.4 times 1 / 1.4 is 1, so sizes inside the widget are plain units while its own position is
  // still scaled by the dock.
  widget.SetLocalScale({1 / kDockScale, 1 / kDockScale, 1});
  AddPicture(widget, Palette::DeepSea, "TimerPanel", true);
  // Hangs outside the widget's left side, from -90 to 0, which is why it remains on the screen
  // when the widget is at rest.
  auto& tab = MakeButton(rt, "TimerToggle", widget, {0, 0.5f}, {-45, 0}, {90, 190},
                         {.plate = Palette::Sun, .icon = Sprite("Clock"), .label = ""});
  // The texts fill the part that slides in, with a margin on either side.
  const float textX = kShown / 2 - kWidth / 2, textWidth = kShown - 24;
  // Measured from the widget's centre, the part that shows runs from -210 to about 22.5. Its
  // middle is textX, about -93.7, and textWidth, about 208.5, leaves 12 free at either end.
  auto& score = Node(rt, "TimerScore", widget, {0.5f, 1}, {textX, -50}, {textWidth, 80});
  auto& scoreText = AddText(score, "0", 52, Palette::Sun, TextAnchor::MiddleCenter, true);
  auto& time = Node(rt, "TimerTime", widget, {0.5f, 0}, {textX, 50}, {textWidth, 80});
  auto& timeText = AddText(time, "00:00:00", 38, Palette::White, TextAnchor::MiddleCenter, true);
  auto& timer = widget.AddComponent<Timer>();
  timer.totalScoreTXT = &scoreText;
  timer.timerTXT = &timeText;
  timer.timerToggleBtn = &tab;
}

// The play button: its icon beside its label, so the label reads on one line.
SceneObject& BuildPlayButton(engine::Runtime& rt, SceneObject& parent) {
  auto& o = Node(rt, "PlayButton", parent, {0.5f, 0.5f}, {0, -265}, {760, 140});
  // One plate behind icon and label takes the tap for the whole button and is also the button's
  // target graphic.
  auto& plate = AddImage(o, Palette::Coral, nullptr, true);
  o.AddComponent<engine::ui::Button>().targetGraphic = &plate;
  auto& icon = Node(rt, "PlayButtonIcon", o, {0, 0.5f}, {75, 0}, {110, 110});
  AddImage(icon, Palette::White, Sprite("IconPlay")).preserveAspect = true;
  // The icon ends at 130 (75 plus half of 110), so the left inset of 140 keeps the label 10 clear
  // of it.
  auto& label = Fill(rt, "PlayButtonLabel", o, 140, 6, 20, 6);
  AddTerm(label, "MAIN_PLAY", 44, Palette::White, TextAnchor::MiddleCenter, true);
  return o;
}

// The intro plays between the bars; the poster (the page's own picture, the
// whale, the play button, the hint, the timer and the onboarding panel) lies
// over it while it does not play, so nothing of the poster covers the film.
void BuildMain(engine::Runtime& rt, SceneObject& canvas) {
  // The children are layered in this order: film, poster, bars. The bars belong to the page and
  // not to the poster, so hiding the poster for the film leaves them in place.
  auto& page = MakePage(rt, "MainScreen", canvas, Sprite("Background"));
  auto& screen = Fill(rt, "IntroVideo", page, 0, kBottomBar, 0, kTopBar);
  AddImage(screen, Palette::DeepSea);
  // The film is a child of the dark area, so the fitter can shrink it to its own shape while the
  // area still fills the space between the bars. At 1080 wide it needs a height of about 1493
  // (1080 * 752 / 544); with less, dark strips remain at the sides.
  auto& film = Fill(rt, "IntroVideoPicture", screen);
  auto& picture = film.AddComponent<engine::ui::RawImage>();
  picture.raycastTarget = false;
  auto& fitter = film.AddComponent<engine::ui::AspectRatioFitter>();
  fitter.aspectMode = engine::ui::AspectMode::FitInParent;
  fitter.aspectRatio = 544.0f / 752.0f;
  auto& player = screen.AddComponent<engine::VideoPlayer>();
  player.waitForFirstFrame = true;
  // Same size as the fitter's ratio, so the frames aren't stretched. It is painted in the colour
  // of the area behind it, so the picture blends in until the first frame arrives.
  player.targetTexture = std::make_shared<engine::Texture>(544, 752);
  player.targetTexture->Fill(Palette::DeepSea);
  player.targetTexture->Apply();
  // Player and picture share this one texture: what the player draws into it is what the RawImage
  // shows. Giving either of them another texture would break that link.
  picture.texture = player.targetTexture;
  player.audioOutput = &screen.AddComponent<engine::AudioSource>();

  // Needs a background of its own, because the film area already covers the page's background
  // between the bars.
  auto& poster = Fill(rt, "IntroImage", page);
  auto background = Sprite("Background");
  AddImage(poster, background ? Palette::White : Palette::Sea, background);
  Title(rt, poster, "MAIN_TITLE", -kTopBar - 90);
  auto& whale = Node(rt, "Whale", poster, {0.5f, 0.5f}, {0, 120}, {820, 620});
  AddImage(whale, Palette::White, Sprite("GuideWhale")).preserveAspect = true;
  auto& play = BuildPlayButton(rt, poster);
  auto& hint = Node(rt, "Hint", poster, {0.5f, 0}, {0, kBottomBar + 250}, {920, 260});
  AddTerm(hint, "MAIN_HINT", 50, Palette::White);
  BuildTimerWidget(rt, poster);
  BuildOnboardingPanel(rt, poster);
  AddTopBar(rt, page);
  AddBottomBar(rt, page);

  // The controller gets the poster as introImage, so everything parented to it, the timer and the
  // onboarding panel included, is shown or hidden as one. A new element that must not cover the
  // film belongs under the poster.
  auto& main = page.AddComponent<MainScreenController>();
  main.video = &player;
  main.playBTN = &play;
  main.introImage = &poster;
  main.instructionScreen = InstructionScreenPath;
}

// One tile per collectable animal, five to a row, in catalogue order.
void BuildInventory(engine::Runtime& rt, SceneObject& canvas) {
  auto& page = MakePage(rt, "InventoryScreen", canvas, Sprite("Background"));
  Title(rt, page, "MY_ANIMALS_TITLE", -kTopBar - 80);
  // The pivot is at the top, so the rows are counted down from a fixed line below the title. Five
  // cells of 208 give the width of 1040, and six rows of 218 take 1308 of the 1330. A 31st animal
  // would start a seventh row below the grid.
  auto& grid = Node(rt, "Tiles", page, {0.5f, 1}, {0, -kTopBar - 170}, {1040, 1330}, {0.5f, 1});
  const auto& animals = AnimalUtil::CollectableAnimals();
  // Six rows clear the bottom bar; the name gets two lines under the picture,
  // room for "Tuńczyk żółtopłetwy" and "Great white shark".
  constexpr int kColumns = 5;
  constexpr float kCell = 208, kRow = 218;
  for (std::size_t i = 0; i < animals.size(); ++i) {
    Animal animal = animals[i];
    // Column and row come from the index. Index 7 is column 2, row 1: x = (2 - 2) * 208 = 0 and y
    // = -218 - 109 = -327. Index 0 gives x = -416 and y = -109.
    float x = (static_cast<float>(i % kColumns) - (kColumns - 1) / 2.0f) * kCell;
    // The division stays in whole numbers to give the row, and the cast comes before the minus,
    // since negating the unsigned index would wrap round to a huge value.
    float y = -static_cast<float>(i / kColumns) * kRow - kRow / 2;
    auto& tile = Node(rt, "Tile" + ToString(animal), grid, {0.5f, 1}, {x, y}, {196, 208});
    AddPicture(tile, Palette::Foam, "Panel", true);
    auto& button = tile.AddComponent<engine::ui::Button>();
    auto& picture = Node(rt, "Picture", tile, {0.5f, 1}, {0, -68}, {124, 124});
    // The picture is looked up by the animal's ToString name, so the image resource has to carry
    // exactly that name.
    AddImage(picture, Palette::White, engine::Resources::LoadTexture(
                                           ResourcesDirectories::Join(ResourcesDirectories::IMAGE, ToString(animal))))
        .preserveAspect = true;
    // Inside the tile picture's inner border.
    auto& label = Node(rt, "Name", tile, {0.5f, 0}, {0, 44}, {170, 64});
    // The term is dereferenced without a test, so each animal in the collectable list must have a
    // name term. AddTerm's result sits on the same object as the Text that AnimalItem receives
    // below.
    auto& name = AddTerm(label, *AnimalExtension::GetNameLocalizedTerm(animal), 22, Palette::Ink,
                         TextAnchor::MiddleCenter, true);
    // Inset by 6 so the tile's rim stays visible around it. It is made after picture and name and
    // so darkens both, and the question mark is its child, drawn on top.
    auto& mask = Fill(rt, "NotCollectedMask", tile, 6, 6, 6, 6);
    auto& maskImage = AddImage(mask, engine::Color{0.04f, 0.2f, 0.43f, 0.82f});
    AddText(Fill(rt, "Question", mask), "?", 90, Palette::Foam, TextAnchor::MiddleCenter, true);
    auto& item = tile.AddComponent<AnimalItem>();
    item.animal = animal;
    item.animalButton = &button;
    item.animalName = name.GetComponent<engine::ui::Text>();
    item.notCollectedMask = &maskImage;
  }
  AddTopBar(rt, page);
  AddBottomBar(rt, page);
  page.AddComponent<InventoryScreenController>();
}

void BuildAnimal(engine::Runtime& rt, SceneObject& canvas) {
  auto& page = MakePage(rt, "AnimalScreen", canvas, Sprite("Background"));
  auto& title = Title(rt, page, "ANIMAL_SCREEN_TITLE", -kTopBar - 80);
  auto& picture = Node(rt, "AnimalImage", page, {0.5f, 1}, {0, -kTopBar - 470}, {620, 620});
  auto& image = AddImage(picture, Palette::White);
  image.preserveAspect = true;
  auto& card = Node(rt, "InfoCard", page, {0.5f, 0}, {0, kBottomBar + 330}, {960, 520});
  AddPicture(card, Palette::Foam, "Panel");
  // Clear of the see-again button, which overlaps the card's lower edge.
  auto& info = Fill(rt, "InfoText", card, 50, 75, 50, 40);
  auto& infoText = AddTerm(info, "", 40, Palette::Ink, TextAnchor::MiddleCenter);
  // The card spans 300 to 820 above the page's bottom and this button 250 to 360, an overlap of
  // 60; the text's bottom inset of 75 leaves 15 free above the button. Made after the card, the
  // button is drawn over it.
  auto& again = MakeButton(rt, "SeeAgainButton", page, {0.5f, 0}, {0, kBottomBar + 20 + 55}, {520, 110},
                           {.plate = Palette::Coral, .label = "SEE_AGAIN", .fontSize = 40, .labelColor = Palette::White});
  AddTopBar(rt, page);
  AddBottomBar(rt, page);
  auto& screen = page.AddComponent<AnimalScreenController>();
  // The controller changes the title through its Localizer, the picture through its Image and the
  // info text through the Localizer that AddTerm returned, so one page serves whichever animal is
  // chosen.
  screen.animalNameLocalize = title.GetComponent<platform::l10n::Localizer>();
  screen.animalInfoLocalize = &infoText;
  screen.animalImage = &image;
  screen.seeInArButton = &again;
  screen.infoCard = &card;
}

// Adds a caption with a value under it and returns the value's text for the controller to fill.
// The row's pivot is at its top, so y is where the row begins: steps of 210 with a height of 170
// leave gaps of 40, and the fourth row ends at -850, 50 above the card's lower edge.
engine::ui::Text& ScoreRow(engine::Runtime& rt, SceneObject& card, const char* name, const std::string& term,
                           float y) {
  auto& row = Node(rt, name, card, {0.5f, 1}, {0, y}, {840, 170}, {0.5f, 1});
  auto& label = Node(rt, "Label", row, {0.5f, 1}, {0, -35}, {840, 60});
  AddTerm(label, term, 40, Palette::Sea, TextAnchor::MiddleCenter, true);
  auto& value = Node(rt, "Value", row, {0.5f, 0}, {0, 55}, {840, 100});
  return AddText(value, "", 64, Palette::Ink, TextAnchor::MiddleCenter, true);
}

// A one-line field: a white plate that takes the tap, the typed text, and a
// grey hint while it is empty.
engine::ui::InputField& TextField(engine::Runtime& rt, const char* name, SceneObject& parent, float y,
                                  const std::string& hintTerm, int limit) {
  auto& o = Node(rt, name, parent, {0.5f, 1}, {0, y}, {840, 110});
  auto& plate = AddImage(o, Palette::White, nullptr, true);
  auto& field = o.AddComponent<engine::ui::InputField>();
  field.targetGraphic = &plate;
  field.characterLimit = limit;
  // Typed text and hint are two texts with the same insets, so typing starts where the hint stood.
  auto& text = Fill(rt, "Text", o, 28, 0, 28, 0);
  auto& shown = AddText(text, "", 44, Palette::Ink, TextAnchor::MiddleLeft);
  // Without wrapping, a long entry stays on the one line the plate has room for.
  shown.wrap = false;
  field.textComponent = &shown;
  auto& hint = Fill(rt, "Placeholder", o, 28, 0, 28, 0);
  AddTerm(hint, hintTerm, 40, engine::Color::Bytes(150, 162, 178), TextAnchor::MiddleLeft);
  field.placeholder = hint.GetComponent<engine::ui::Text>();
  return field;
}

// The send-score panel: a title that tells where the sending stands, the
// name and address fields, the invalid-address message, Send and Close.
SceneObject& BuildSendScorePanel(engine::Runtime& rt, SceneObject& page, SceneObject& openButton) {
  // Between the screen's title and its two buttons, so neither is half hidden.
  auto& popup = Node(rt, "SendScorePopUp", page, {0.5f, 0.5f}, {0, 30}, {980, 1100});
  AddPicture(popup, Palette::Foam, "Panel", true);
  auto& title = Node(rt, "Title", popup, {0.5f, 1}, {0, -108}, {860, 130});
  auto& titleTerm = AddTerm(title, "SEND_SCORE_INFO", 48, Palette::Ink, TextAnchor::MiddleCenter, true);
  auto& nameLabel = Node(rt, "NameLabel", popup, {0.5f, 1}, {0, -195}, {840, 56});
  AddTerm(nameLabel, "NAME_LABEL", 38, Palette::Sea, TextAnchor::MiddleLeft, true);
  auto& name = TextField(rt, "NameField", popup, -275, "NAME_PLACEHOLDER", 40);
  auto& mailLabel = Node(rt, "MailLabel", popup, {0.5f, 1}, {0, -370}, {840, 56});
  AddTerm(mailLabel, "EMAIL_LABEL", 38, Palette::Sea, TextAnchor::MiddleLeft, true);
  auto& mail = TextField(rt, "MailField", popup, -450, "EMAIL_PLACEHOLDER", 254);
  auto& error = Node(rt, "ErrorLabel", popup, {0.5f, 1}, {0, -545}, {840, 80});
  AddTerm(error, "ERROR_EMAIL", 36, Palette::Coral, TextAnchor::MiddleCenter, true);
  // Hidden until an address is refused. Its place, 505 to 585 below the top, lies between the mail
  // field and the privacy note and stays reserved, so showing it moves nothing else.
  error.SetActive(false);
  auto& privacy = Node(rt, "PrivacyNote", popup, {0.5f, 1}, {0, -640}, {840, 110});
  AddTerm(privacy, "RANKING_PRIVACY", 32, Palette::Ink, TextAnchor::MiddleCenter);
  auto& sendButton = MakeButton(rt, "SendButton", popup, {0.5f, 0}, {0, 255}, {560, 130},
                                {.plate = Palette::Kelp, .label = "SEND", .labelColor = Palette::White});
  // Starts locked and is drawn in the disabled colour; CloudDbInit receives it below as sendBTN.
  sendButton.interactable = false;
  sendButton.disabledColor = engine::Color::Bytes(178, 196, 206);
  auto& close = MakeButton(rt, "ClosePopUp", popup, {0.5f, 0}, {0, 112}, {420, 96},
                           {.plate = Palette::Sea, .label = "CLOSE", .fontSize = 40, .labelColor = Palette::White});
  // The listener holds a Ref and tests it, so a click that comes after the panel is gone does
  // nothing. Closing merely deactivates the panel; its objects stay and can be shown again.
  engine::Ref<SceneObject> popupRef(&popup);
  close.onClick.AddListener([popupRef] {
    if (popupRef) popupRef->SetActive(false);
  });
  auto& panel = popup.AddComponent<CloudDbInit>();
  // These are term keys, one for each stage of sending, to be put on the title through sTitle. The
  // title is built with the same key as sendScore, so it begins in the idle stage.
  panel.sendScore = "SEND_SCORE_INFO";
  panel.sent = "SCORE_SENT";
  panel.noInternetConnection = "NO_CONNECTION";
  panel.notSent = "NOT_SENT";
  panel.sending = "SENDING";
  panel.sTitle = &titleTerm;
  panel.inputFieldName = &name;
  panel.inputFieldMail = &mail;
  panel.errorLabel = &error;
  panel.sendBTN = &sendButton;
  panel.sendScorePanel = &popup;
  // This button lives on the page outside the panel, which is why it is passed in as a parameter.
  panel.sendButtonOnMain = &openButton;
  return popup;
}

void BuildScore(engine::Runtime& rt, SceneObject& canvas) {
  auto& page = MakePage(rt, "ScoreScreen", canvas, Sprite("Background"));
  auto& title = Title(rt, page, "SCORE_TITLE_NO_GAME", -kTopBar - 90);
  auto& card = Node(rt, "ScoreCard", page, {0.5f, 0.5f}, {0, -20}, {920, 900});
  AddPicture(card, Palette::Foam, "Panel");
  auto& score = ScoreRow(rt, card, "ScoreRow", "SCORE_LABEL", -50);
  auto& time = ScoreRow(rt, card, "TimeRow", "TIME_LABEL", -260);
  auto& collected = ScoreRow(rt, card, "CollectedRow", "COLLECTED_LABEL", -470);
  auto& saved = ScoreRow(rt, card, "RescuedRow", "RESCUED_LABEL", -680);
  // Centres at 255 either side with a width of 490 leave 20 between the two buttons.
  auto& send = MakeButton(rt, "SendScoreButton", page, {0.5f, 0}, {-255, kBottomBar + 120}, {490, 150},
                          {.plate = Palette::Coral, .label = "SEND_SCORE", .labelColor = Palette::White});
  auto& ranking = MakeButton(rt, "RankingButton", page, {0.5f, 0}, {255, kBottomBar + 120}, {490, 150},
                             {.plate = Palette::Sun, .label = "RANKING_BUTTON"});
  page.AddComponent<OpenRanking>().ranking = &ranking;
  // Built after the card and the Send button: it needs that button's object, and being later it is
  // drawn over the card.
  auto& popup = BuildSendScorePanel(rt, page, send.object());

  AddTopBar(rt, page);
  AddBottomBar(rt, page);
  // The title starts with the no-game term; the controller gets the two other keys and the title's
  // Localizer to switch between them. Each value text comes from its ScoreRow call, so the pairing
  // here must follow the captions above.
  auto& screen = page.AddComponent<ScoreScreenController>();
  screen.scoreTitleTextInProgress = "SCORE_TITLE_IN_PROGRESS";
  screen.scoreTitleTextFinished = "SCORE_TITLE_FINISHED";
  screen.scoreInfoLocalize = title.GetComponent<platform::l10n::Localizer>();
  screen.collectedAnimalsTXT = &collected;
  screen.savedAnimalsTXT = &saved;
  screen.timerTXT = &time;
  screen.totalScoreTXT = &score;
  screen.sendScorePopUp = &popup;
  screen.sendScoreBTN = &send;
}

}  // namespace

void AddTopBar(engine::Runtime& rt, SceneObject& page) {
  auto& bar = Node(rt, "TopBar", page, {0.5f, 1}, {0, -kTopBar / 2}, {1080, kTopBar});
  // The bar's plate takes touches, so a tap between its buttons doesn't reach the page beneath.
  AddPicture(bar, Palette::DeepSea, "TopBar", true);
  auto& back = MakeButton(rt, "BackButton", bar, {0, 0.5f}, {110, 0}, {150, 150},
                          {.plate = Palette::Sun, .icon = Sprite("IconBack"), .label = ""});
  auto& info = MakeButton(rt, "InfoButton", bar, {1, 0.5f}, {-270, 0}, {150, 150},
                          {.plate = Palette::Sun, .icon = Sprite("IconInfo"), .label = ""});
  auto& home = MakeButton(rt, "HomeButton", bar, {1, 0.5f}, {-110, 0}, {150, 150},
                          {.plate = Palette::Sun, .icon = Sprite("IconHome"), .label = ""});
  // Set 60 left of centre because two buttons stand on the right and one on the left. On the 1080
  // wide bar it spans -270 to 150, between the back button, which ends at -355, and the info
  // button, which starts at 195.
  auto& logo = Node(rt, "Logo", bar, {0.5f, 0.5f}, {-60, 0}, {420, 170});
  auto& logoImage = AddImage(logo, Palette::White, Sprite("LogoEnglish"));
  logoImage.preserveAspect = true;
  auto& script = bar.AddComponent<TopBarScript>();
  script.infoButton = &info;
  script.homeButton = &home;
  script.backButton = &back;
  script.logoImage = &logoImage;
  // Both logos are handed over so the script can show the one for the chosen language; the English
  // one is merely the picture it starts with.
  script.polishLogoSprite = Sprite("LogoPolish");
  script.englishLogoSprite = Sprite("LogoEnglish");
  script.instructionScreen = InstructionScreenPath;
}

void AddBottomBar(engine::Runtime& rt, SceneObject& page) {
  auto& bar = Node(rt, "BottomBar", page, {0.5f, 0}, {0, kBottomBar / 2}, {1080, kBottomBar});
  AddPicture(bar, Palette::DeepSea, "BottomBar", true);
  // Labels sit under the icons on one line: "Moje zwierzęta" fits at 32.
  auto make = [&](const char* name, float x, const char* term, const char* icon, engine::Color plate) {
    // Returns the address, because a lambda with a deduced return type would otherwise try to copy
    // the button instead of referring to the one in the scene.
    return &MakeButton(rt, name, bar, {0.5f, 0.5f}, {x, 0}, {320, 190},
                       {.plate = plate, .icon = Sprite(icon), .label = term, .fontSize = 32});
  };
  // Centres 350 apart with a width of 320 leave gaps of 30, and the outer buttons end 30 short of
  // the bar's sides.
  auto* score = make("ScoreButton", -350, "BAR_SCORE", "IconScore", Palette::Sun);
  auto* scan = make("ScanButton", 0, "BAR_SCAN", "IconScan", Palette::Coral);
  auto* animals = make("MyAnimalsButton", 350, "BAR_MY_ANIMALS", "IconAnimals", Palette::Kelp);
  auto& script = bar.AddComponent<BottomBarScript>();
  script.scoreButton = score;
  script.scanButton = scan;
  script.myAnimalsButton = animals;
}

void BuildMenuScene(engine::Runtime& rt, engine::Scene&) {
  auto& managers = rt.CreateObject("Managers");
  // The manager must exist before BuildSplash runs. The managers sit on an object outside the
  // canvas, so showing or hiding pages doesn't affect them.
  auto& manager = managers.AddComponent<ScreenManager>();
  managers.AddComponent<PlayTimeManager>();
  managers.AddComponent<ScoreManager>();
  managers.AddComponent<ArSupportChecker>();

  auto& canvas = MakeCanvas(rt, "MenuCanvas");
  // The pages are siblings on one canvas, all built up front. The info overlay isn't among them:
  // the main page and the top bar pass on just its template path.
  BuildSplash(rt, canvas, manager);
  BuildLanguageSelection(rt, canvas);
  BuildMain(rt, canvas);
  BuildInventory(rt, canvas);
  BuildAnimal(rt, canvas);
  BuildScore(rt, canvas);
}

}  // namespace kelvorn::content
