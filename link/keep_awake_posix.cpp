#include "keep_awake.h"

namespace zorvik {

// Does nothing: Linux keeps a system awake through logind's D-Bus inhibitor, and these programs use no D-Bus.
KeepAwake::KeepAwake() = default;

KeepAwake::~KeepAwake() = default;

}  // namespace zorvik
