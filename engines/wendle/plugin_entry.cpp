// The plug-in entry points come with the engine object.
