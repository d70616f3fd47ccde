/*
 * Holds Send back until both fields have been edited, then turns an accepted click into an
 * asynchronous write whose outcome reaches Finished() on the main thread. The two edit flags and
 * the button's interactable state carry the form from event to event, and disabling the component
 * resets them. Score and game times are read from their managers at the click, so both managers
 * must exist by then.
 */
#include "game/leaderboard/CloudDbInit.h"

#include <chrono>
#include <stdexcept>

#include "engine/core/Log.h"
#include "engine/core/Runtime.h"
#include "engine/core/SceneObject.h"
#include "game/leaderboard/EmailRule.h"
#include "game/progress/PlayTimeManager.h"
#include "game/progress/ScoreManager.h"
#include "platform/os/Network.h"
#include "platform/os/WallClock.h"

namespace kelvorn {
namespace {

platform::clouddb::Timestamp ToTimestamp(std::chrono::system_clock::time_point t) {
  using namespace std::chrono;
  // Rounds down to whole milliseconds, also before the epoch: -0.5 ms becomes -1, where a plain
  // duration_cast would give 0.
  return {floor<milliseconds>(t).time_since_epoch().count()};
}

}  // namespace

bool CloudDbInit::IsEmailValid(std::string_view email) { return IsEmailAddressValid(email); }

void CloudDbInit::Start() {
  _db = platform::clouddb::CloudDb::DefaultInstanceShared();
  // Added in Start(), not in OnEnable(), so reopening the panel does not stack a second pair of
  // listeners.
  if (inputFieldName) inputFieldName->onValueChanged.AddListener([this](const std::string&) { NameChanged(); });
  if (inputFieldMail) inputFieldMail->onValueChanged.AddListener([this](const std::string&) { MailChanged(); });
}

void CloudDbInit::OnEnable() {
  if (sendBTN) _sendToken = sendBTN->onClick.AddListener([this] { SaveScoreDataToDatabase(); });
}

void CloudDbInit::OnDisable() {
  if (sendBTN) sendBTN->onClick.RemoveListener(_sendToken);
  _sendToken = 0;
  // Emptying the fields raises their change events; the flags are cleared after.
  if (inputFieldName) inputFieldName->SetText("");
  if (inputFieldMail) inputFieldMail->SetText("");
  _nameChanged = false;
  _mailChanged = false;
  SetSendInteractable(false);
  SetTitle(sendScore);
}

void CloudDbInit::NameChanged() {
  _nameChanged = true;
  // Whichever field is edited first only sets its flag; the second edit finds that flag and
  // enables Send. The flags record that a field changed, not that it holds text.
  if (_mailChanged) SetSendInteractable(true);
}

void CloudDbInit::MailChanged() {
  _mailChanged = true;
  // After a rejected address the name flag is still set, so one edit of the address both hides the
  // error and enables Send again.
  if (errorLabel) errorLabel->SetActive(false);
  if (_nameChanged) SetSendInteractable(true);
}

platform::clouddb::Fields CloudDbInit::GetUserScoreData() const {
  const std::string name = inputFieldName ? inputFieldName->text() : std::string();
  const std::string mail = inputFieldMail ? inputFieldMail->text() : std::string();
  ScoreManager* score = ScoreManager::Instance();
  PlayTimeManager* timer = PlayTimeManager::Instance();
  // The throw ends in SaveScoreDataToDatabase(), which logs it and reports a failed send, so no
  // partly filled document is written.
  if (!score || !timer) throw std::invalid_argument("no score or play timer to send");
  return {
      {"name", name},
      {"email", mail},
      {"score", score->GetCurrentScore()},
      // the year of sending, in local time: a game sent after New Year counts for the new year
      {"year", static_cast<std::int32_t>(platform::os::Clock().LocalDate().year)},
      {"startTime", ToTimestamp(timer->StartTime())},
      {"endTime", ToTimestamp(timer->EndTime())},
  };
}

void CloudDbInit::SaveScoreDataToDatabase() {
  const std::string mail = inputFieldMail ? inputFieldMail->text() : std::string();
  if (!IsEmailValid(mail)) {
    SetSendInteractable(false);
    if (errorLabel) errorLabel->SetActive(true);
    return;
  }
  if (!_db) _db = platform::clouddb::CloudDb::DefaultInstanceShared();
  // The embedded store is on this device: only a server needs the network.
  if (_db->NeedsNetwork() &&
      platform::os::Network().Reachability() == platform::os::NetworkReachability::NotReachable) {
    // Send is left enabled here, so the player can simply click again once the network is back.
    SetTitle(noInternetConnection);
    return;
  }
  // Disabled before the write starts, so a second click cannot start another one meanwhile;
  // Finished() enables it again after a failure.
  SetSendInteractable(false);
  if (!sending.empty()) SetTitle(sending);
  platform::clouddb::Fields fields;
  try {
    fields = GetUserScoreData();
  } catch (const std::invalid_argument& e) {
    engine::LogError(std::string("The score cannot be sent: ") + e.what());
    Finished(false, e.what());
    return;
  }
  // The component may be gone when the answer comes, so the continuation holds a Ref and tests it
  // instead of using a bare this.
  engine::Ref<CloudDbInit> self(this);
  // The address is the document's id: a second send from the same address goes to the same
  // document and adds no further one.
  _db->Collection(std::string(Collection))
      .Document(mail)
      .SetAsync(std::move(fields))
      .ContinueWithOnMainThread([self](const platform::clouddb::Task<platform::clouddb::Unit>& task) {
        if (task.IsCompletedSuccessfully()) {
          // Written: the score is sent whether or not the panel is still there.
          ScoreManager::ScoreSent();
          if (self) self->Finished(true, "");
          return;
        }
        engine::LogError("The score was not sent: " + task.error());
        if (self) self->Finished(false, task.error());
      });
}

void CloudDbInit::Finished(bool succeeded, const std::string&) {
  if (!isActiveAndEnabled()) {
    // Closed while sending: the panel was reset when it closed and stays so;
    // after a success its opening button goes, as the score is sent.
    if (succeeded && sendButtonOnMain) sendButtonOnMain->SetActive(false);
    return;
  }
  if (succeeded) {
    StartRoutine(TurnOff());
    SetTitle(sent);
  } else {
    SetTitle(notSent);
    // The fields keep their text after a failure, so a retry needs no new edit.
    SetSendInteractable(true);
  }
}

engine::Routine CloudDbInit::TurnOff() {
  co_await engine::WaitSeconds{CloseAfterSeconds};
  if (sendScorePanel) sendScorePanel->SetActive(false);
  if (sendButtonOnMain) sendButtonOnMain->SetActive(false);
}

void CloudDbInit::SetTitle(const std::string& term) {
  if (sTitle) sTitle->SetTerm(term);
}

void CloudDbInit::SetSendInteractable(bool on) {
  if (sendBTN) sendBTN->interactable = on;
}

}  // namespace kelvorn
