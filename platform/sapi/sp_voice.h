// The speech voice object behind CLSID_SpVoice.
#pragma once

#include <sapi.h>

namespace kvr_sapi {

// A new voice, queried for `iid`; REGDB_E_CLASSNOTREG when no voice can speak here.
HRESULT CreateSpVoice(REFIID iid, void** out);

}  // namespace kvr_sapi
