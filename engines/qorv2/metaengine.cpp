#include "metaengine.h"

#include "qorv2.h"

namespace Qorv2 {

const char *Qorv2MetaEngine::getName() const {
	return "qorv2";
}

Common::Error Qorv2MetaEngine::createInstance(OSystem *syst, Engine **engine, const ADGameDescription *desc) const {
	*engine = new Qorv2Engine(syst, desc);
	return Common::kNoError;
}

} // namespace Qorv2
