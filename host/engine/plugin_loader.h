#ifndef ENGINE_PLUGIN_LOADER_H
#define ENGINE_PLUGIN_LOADER_H

#include "common/str-array.h"
#include "common/str.h"
#include "engine/plugin.h"

#include <memory>

/**
 * A plug-in shared object opened with dlopen, with the meta engine it gave.
 * Destroying it unloads the plug-in: the meta engine is deleted, then
 * PLUGIN_finalize() runs, then dlclose. Nothing the plug-in created (engines,
 * descriptions) may outlive this object.
 */
struct LoadedPlugin {
	~LoadedPlugin();
	LoadedPlugin(const LoadedPlugin &) = delete;
	LoadedPlugin &operator=(const LoadedPlugin &) = delete;

	const Common::String &getPath() const { return _path; }
	const Common::String &getBuildDate() const { return _buildDate; }
	MetaEngine &getMetaEngine() const { return *_metaEngine; }

	/** Unloads now (also done by the destructor). */
	void unload();

private:
	friend class PluginLoader;
	LoadedPlugin() = default;

	Common::String _path;
	Common::String _buildDate;
	void *_handle = nullptr;
	MetaEngine *_metaEngine = nullptr;
	PluginFinalizeFunc _finalize = nullptr;
};

class PluginLoader {
public:
	/**
	 * Opens the plug-in at `path` (RTLD_NOW | RTLD_LOCAL) and takes its meta
	 * engine. Refuses, with a one-line reason in `errorMessage` naming the file,
	 * a file that cannot be opened, lacks an entry point, answers another
	 * version, type or type version, or gives no meta engine.
	 */
	static std::unique_ptr<LoadedPlugin> load(const Common::String &path, Common::String &errorMessage);

	/** The full paths of the "*.so" files in `directory`, sorted; empty when it cannot be read. */
	static Common::StringArray scanDirectory(const Common::String &directory);
};

#endif
