#ifndef ENGINE_PLUGIN_H
#define ENGINE_PLUGIN_H

#include "engine/metaengine.h"

// The plug-in ABI.
//
// A plug-in shared object exports six C functions; the host's PluginLoader
// refuses the file unless all exist and the first three answer the values
// below:
//   int32 PLUGIN_getVersion()       -> kPluginVersion (1)
//   int32 PLUGIN_getType()          -> kPluginTypeEngine (1)
//   int32 PLUGIN_getTypeVersion()   -> kPluginTypeVersion (2)
//   const char *PLUGIN_getBuildDate()  the plug-in's gQuarnelPluginBuildDate
//   PluginObject *PLUGIN_getObject()   a new meta engine, owned by the host
//   void PLUGIN_finalize()             called just before dlclose; static
//                                      destructors then run in dlclose itself
//
// REGISTER_PLUGIN_DYNAMIC(ID, MetaEngineClass) emits all six (and
// gQuarnelPluginBuildDate); it goes in the file that is built into the
// shared object only (plugin_entry.cpp), never into code a test links.
//
// Tests link a plug-in's engine statically instead: REGISTER_PLUGIN_STATIC(ID,
// MetaEngineClass) defines `MetaEngine *quarnelCreateMetaEngine_ID()`, declared
// for callers by DECLARE_PLUGIN_STATIC(ID). Several plug-ins can be linked into
// one test this way since nothing of it is extern "C".

constexpr int32 kPluginVersion = 1;
constexpr int32 kPluginTypeEngine = 1;
constexpr int32 kPluginTypeVersion = 2;

#define QUARNEL_PLUGIN_EXPORT extern "C" __attribute__((visibility("default")))

typedef int32 (*PluginGetIntFunc)();
typedef const char *(*PluginGetBuildDateFunc)();
typedef PluginObject *(*PluginGetObjectFunc)();
typedef void (*PluginFinalizeFunc)();

#define REGISTER_PLUGIN_DYNAMIC(ID, METACLASS) \
	QUARNEL_PLUGIN_EXPORT const char gQuarnelPluginBuildDate[] = __DATE__ " " __TIME__; \
	QUARNEL_PLUGIN_EXPORT int32 PLUGIN_getVersion() { return kPluginVersion; } \
	QUARNEL_PLUGIN_EXPORT int32 PLUGIN_getType() { return kPluginTypeEngine; } \
	QUARNEL_PLUGIN_EXPORT int32 PLUGIN_getTypeVersion() { return kPluginTypeVersion; } \
	QUARNEL_PLUGIN_EXPORT const char *PLUGIN_getBuildDate() { return gQuarnelPluginBuildDate; } \
	QUARNEL_PLUGIN_EXPORT PluginObject *PLUGIN_getObject() { return new METACLASS(); } \
	QUARNEL_PLUGIN_EXPORT void PLUGIN_finalize() {}

#define DECLARE_PLUGIN_STATIC(ID) MetaEngine *quarnelCreateMetaEngine_##ID()

#define REGISTER_PLUGIN_STATIC(ID, METACLASS) \
	DECLARE_PLUGIN_STATIC(ID); \
	MetaEngine *quarnelCreateMetaEngine_##ID() { return new METACLASS(); }

#endif
