#pragma once
// The marlin and the seahorse: tapping a piece of rubbish removes it, and
// that is all; the template notices the last one and reveals Take.

#include "engine/core/Component.h"

namespace kelvorn {

class Marlin_Seahorse_Controller : public engine::Component {  // NOLINT(readability-identifier-naming): the templates' name
 protected:
  void Update() override;
};

}  // namespace kelvorn
