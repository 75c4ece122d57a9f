/*
 * Loads engine plug-ins from shared objects and unloads them in the order their code needs. load()
 * opens the file, resolves all six entry points and checks the three answered numbers before it
 * asks for the meta engine. It then hands back a LoadedPlugin that owns the handle, the meta
 * engine and the finalize function. LoadedPlugin::unload() releases them in reverse, and
 * scanDirectory() lists candidate files for load() without opening them.
 */
#include "engine/plugin_loader.h"

#include <dlfcn.h>

#include <algorithm>
#include <filesystem>
#include <system_error>

namespace {

/** dlsym through a function-pointer type; null when the symbol is missing. */
template<typename Func>
Func lookup(void *handle, const char *name) {
	return reinterpret_cast<Func>(dlsym(handle, name));
}

} // namespace

LoadedPlugin::~LoadedPlugin() {
	unload();
}

// Each step nulls what it released, so a second call does nothing, such as the destructor running
// after an explicit unload().
void LoadedPlugin::unload() {
	// The meta engine's code lives in the plug-in: delete it while the plug-in is still mapped.
	delete _metaEngine;
	_metaEngine = nullptr;
	if (_finalize) {
		_finalize();
		_finalize = nullptr;
	}
	if (_handle) {
		dlclose(_handle);
		_handle = nullptr;
	}
}

std::unique_ptr<LoadedPlugin> PluginLoader::load(const Common::String &path, Common::String &errorMessage) {
	errorMessage.clear();
	// RTLD_NOW makes a plug-in with an unresolved symbol fail here rather than at its first call.
	// RTLD_LOCAL keeps its symbols, including the six entry points every plug-in exports, from
	// resolving those of plug-ins loaded later.
	void *handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
	if (!handle) {
		const char *reason = dlerror();
		errorMessage = Common::String::format("Cannot open plug-in %s: %s", path.c_str(), reason ? reason : "unknown error");
		return nullptr;
	}

	// Every refusal after dlopen goes through here, so the handle is closed on each path.
	auto refuse = [&](const Common::String &message) -> std::unique_ptr<LoadedPlugin> {
		errorMessage = message;
		dlclose(handle);
		return nullptr;
	};

	auto getVersion = lookup<PluginGetIntFunc>(handle, "PLUGIN_getVersion");
	auto getType = lookup<PluginGetIntFunc>(handle, "PLUGIN_getType");
	auto getTypeVersion = lookup<PluginGetIntFunc>(handle, "PLUGIN_getTypeVersion");
	auto getBuildDate = lookup<PluginGetBuildDateFunc>(handle, "PLUGIN_getBuildDate");
	auto getObject = lookup<PluginGetObjectFunc>(handle, "PLUGIN_getObject");
	auto finalize = lookup<PluginFinalizeFunc>(handle, "PLUGIN_finalize");

	const struct {
		bool present;
		const char *name;
	} entryPoints[] = {
	    {getVersion != nullptr, "PLUGIN_getVersion"},     {getType != nullptr, "PLUGIN_getType"},
	    {getTypeVersion != nullptr, "PLUGIN_getTypeVersion"}, {getBuildDate != nullptr, "PLUGIN_getBuildDate"},
	    {getObject != nullptr, "PLUGIN_getObject"},       {finalize != nullptr, "PLUGIN_finalize"}};
	for (const auto &entry : entryPoints) {
		if (!entry.present)
			return refuse(Common::String::format("Plug-in %s lacks the entry point %s", path.c_str(), entry.name));
	}

	const int32 version = getVersion();
	if (version != kPluginVersion)
		return refuse(Common::String::format("Plug-in %s answers version %d, expected %d", path.c_str(), version, kPluginVersion));
	const int32 type = getType();
	if (type != kPluginTypeEngine)
		return refuse(Common::String::format("Plug-in %s answers type %d, expected %d", path.c_str(), type, kPluginTypeEngine));
	const int32 typeVersion = getTypeVersion();
	if (typeVersion != kPluginTypeVersion)
		return refuse(Common::String::format("Plug-in %s answers type version %d, expected %d", path.c_str(), typeVersion,
		                                     kPluginTypeVersion));

	// When the object is no meta engine, the plug-in is still mapped: the object is deleted and
	// finalize() runs before refuse() closes the handle, the same order as unload().
	PluginObject *object = getObject();
	MetaEngine *metaEngine = dynamic_cast<MetaEngine *>(object);
	if (!metaEngine) {
		delete object;
		finalize();
		return refuse(Common::String::format("Plug-in %s gives no engine meta object", path.c_str()));
	}

	std::unique_ptr<LoadedPlugin> plugin(new LoadedPlugin());
	plugin->_path = path;
	const char *buildDate = getBuildDate();
	plugin->_buildDate = buildDate ? buildDate : "";
	plugin->_handle = handle;
	plugin->_metaEngine = metaEngine;
	plugin->_finalize = finalize;
	return plugin;
}

Common::StringArray PluginLoader::scanDirectory(const Common::String &directory) {
	namespace fs = std::filesystem;
	Common::StringArray found;
	std::error_code ec;
	// The error_code overloads never throw. An unreadable directory, or an error partway, ends the
	// loop with whatever was found so far. Only an exact ".so" extension counts, so "a.so.1" is
	// left out.
	for (fs::directory_iterator it(fs::path(directory.toStdString()), ec), end; !ec && it != end; it.increment(ec)) {
		std::error_code typeEc;
		if (it->path().extension() == ".so" && it->is_regular_file(typeEc))
			found.push_back(Common::String(it->path().string()));
	}
	std::sort(found.begin(), found.end());
	return found;
}
