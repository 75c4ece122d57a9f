// Precompiled for every plug-in: the host headers the engines are built on.
#include "host.h"

#include "audio/mixer.h"
#include "common/config-manager.h"
#include "common/events.h"
#include "common/memstream.h"
#include "engine/engine.h"
#include "graphics/surface.h"
