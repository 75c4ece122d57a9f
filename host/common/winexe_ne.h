#ifndef COMMON_WINEXE_NE_H
#define COMMON_WINEXE_NE_H

#include "common/winexe.h"

namespace Common {

/**
 * Resources of a 16-bit "NE" executable (Windows 3.x). Their table has no
 * languages: every resource is listed under the one language 0.
 */
class NEResources : public WinResources {
protected:
	bool readResourceTable() override;
};

} // namespace Common

#endif
