// Precompiled for the host library and the launcher: the standard headers and
// the host headers nearly every file includes.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "common/array.h"
#include "common/str.h"
#include "common/stream.h"
#include "common/textconsole.h"
#include "common/types.h"
