#ifndef BRIMLOCK_RESOURCES_BASE_RESOURCE_H
#define BRIMLOCK_RESOURCES_BASE_RESOURCE_H

#include "common/bytecursor.h"
#include "common/memstream.h"

namespace Brimlock {

/**
 * A parsed resource held by the resource cache. It is created empty, filled
 * once by load() from the archive entry's bytes (freed right after), and owns
 * everything it keeps.
 */
class BaseResource {
public:
	virtual ~BaseResource() {}
	virtual void load(Common::MemoryReadStream &stream) = 0;

protected:
	/** A bounded reader over the whole of the entry's bytes. */
	static Common::ByteCursor cursorOver(const Common::MemoryReadStream &stream) {
		return Common::ByteCursor(stream.getData(), (size_t)stream.size());
	}
};

} // namespace Brimlock

#endif
