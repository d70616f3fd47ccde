#pragma once
// The send-score panel: a name, an e-mail address and Send. Send checks the
// address and the network, then writes the score document into "Users"
// under the address as typed; success marks the score as sent and closes the
// panel and its opening button three seconds later.

#include <memory>
#include <string>
#include <string_view>

#include "engine/core/Routine.h"
#include "engine/ui/Button.h"
#include "engine/ui/InputField.h"
#include "platform/clouddb/CloudDb.h"
#include "platform/l10n/Localizer.h"

namespace kelvorn {

class CloudDbInit : public engine::Component {
 public:
  /* AUTHORED (with the panel) */
  std::string sendScore;             // title term while waiting for input
  std::string sent;                  // after a successful write
  std::string noInternetConnection;  // when the device has no network
  std::string notSent;               // after a failed write
  // While the write is in flight; empty: the title stays as it was. Without
  // it, a second try after a failure went on saying "not sent" while sending.
  std::string sending;
  engine::Ref<platform::l10n::Localizer> sTitle;
  engine::Ref<engine::ui::InputField> inputFieldName;
  engine::Ref<engine::ui::InputField> inputFieldMail;
  engine::Ref<engine::SceneObject> errorLabel;
  engine::Ref<engine::ui::Button> sendBTN;
  engine::Ref<engine::SceneObject> sendScorePanel;
  engine::Ref<engine::SceneObject> sendButtonOnMain;

  static constexpr std::string_view Collection = "Users";
  static constexpr float CloseAfterSeconds = 3;

  void SaveScoreDataToDatabase();  // the Send button's click
  void NameChanged();
  void MailChanged();
  // The score document, built anew at each call. Throws std::invalid_argument
  // when the stored game times cannot be read.
  platform::clouddb::Fields GetUserScoreData() const;
  static bool IsEmailValid(std::string_view email);
  engine::Routine TurnOff();

 protected:
  void Start() override;
  void OnEnable() override;
  void OnDisable() override;

 private:
  void SetTitle(const std::string& term);
  void SetSendInteractable(bool on);
  void Finished(bool succeeded, const std::string& error);

  std::shared_ptr<platform::clouddb::CloudDb> _db;
  bool _nameChanged = false;
  bool _mailChanged = false;
  engine::ListenerToken _sendToken = 0;
};

}  // namespace kelvorn
