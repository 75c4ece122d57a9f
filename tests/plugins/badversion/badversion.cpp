// Entry points of a plug-in built for plug-in interface version 2. The loader
// must refuse it after asking for the version, before touching anything else;
// getObject() answers null so that a loader that goes further fails loudly.

extern "C" {

__attribute__((visibility("default"))) int PLUGIN_getVersion() {
	return 2;
}

__attribute__((visibility("default"))) int PLUGIN_getType() {
	return 1;
}

__attribute__((visibility("default"))) int PLUGIN_getTypeVersion() {
	return 2;
}

__attribute__((visibility("default"))) const char *PLUGIN_getBuildDate() {
	return "2000-01-01 00:00:00";
}

__attribute__((visibility("default"))) void *PLUGIN_getObject() {
	return nullptr;
}

__attribute__((visibility("default"))) void PLUGIN_finalize() {
}

} // extern "C"
