#ifndef VELMORA_DASHWICK_ROOMS_ROOM_CLASSES_H
#define VELMORA_DASHWICK_ROOMS_ROOM_CLASSES_H

#include "dashwick/rooms/end_scenes.h"
#include "dashwick/rooms/room_scene.h"
#include "dashwick/rooms/chapter1/scene2020.h"
#include "dashwick/rooms/chapter1/scene2060.h"
#include "dashwick/rooms/chapter1/scene2080.h"
#include "dashwick/rooms/chapter2/scene4030.h"
#include "dashwick/rooms/chapter2/scene4050.h"
#include "dashwick/rooms/chapter2/scene4060.h"
#include "dashwick/rooms/chapter2/scene4070.h"
#include "dashwick/rooms/chapter2/scene4090.h"
#include "dashwick/rooms/chapter2/scene4100.h"
#include "dashwick/rooms/chapter2/scene4140.h"
#include "dashwick/rooms/chapter3/scene5010.h"
#include "dashwick/rooms/chapter3/scene5020.h"
#include "dashwick/rooms/chapter3/scene5050.h"
#include "dashwick/rooms/chapter3/scene5060.h"
#include "dashwick/rooms/chapter3/scene5070.h"
#include "dashwick/rooms/chapter3/scene5080.h"
#include "dashwick/rooms/chapter3/scene5100.h"
#include "dashwick/rooms/chapter3/scene5110.h"
#include "dashwick/rooms/chapter3/scene5130.h"
#include "dashwick/rooms/chapter3/scene5140.h"
#include "dashwick/rooms/chapter3/scene5160.h"
#include "dashwick/rooms/chapter3/scene5170.h"
#include "dashwick/rooms/chapter4/scene6030.h"
#include "dashwick/rooms/chapter4/scene6080.h"
#include "dashwick/rooms/chapter4/scene6090.h"
#include "dashwick/rooms/chapter4/scene6130.h"
#include "dashwick/rooms/chapter4/scene6180.h"
#include "dashwick/rooms/chapter4/scene6190.h"
#include "dashwick/rooms/chapter4/scene6200.h"
#include "dashwick/rooms/chapter4/scene6210.h"
#include "dashwick/rooms/chapter4/scene6220.h"
#include "dashwick/rooms/chapter4/scene6226.h"
#include "dashwick/rooms/chapter4/scene6240.h"
#include "dashwick/rooms/chapter4/scene6250.h"
#include "dashwick/rooms/chapter4/scene6260.h"
#include "dashwick/rooms/chapter4/scene6263.h"
#include "dashwick/rooms/chapter4/scene6270.h"
#include "dashwick/rooms/chapter4/scene6280.h"
#include "dashwick/rooms/chapter4/scene6290.h"
#include "dashwick/rooms/chapter4/scene6300.h"
#include "dashwick/rooms/chapter4/scene6350.h"
#include "dashwick/rooms/chapter4/scene6370.h"
#include "dashwick/rooms/chapter4/scene6390.h"
#include "dashwick/rooms/chapter5/scene7010.h"
#include "dashwick/rooms/chapter5/scene7020.h"
#include "dashwick/rooms/chapter5/scene7030.h"
#include "dashwick/rooms/chapter5/scene7040.h"
#include "dashwick/rooms/chapter5/scene7050.h"
#include "dashwick/rooms/chapter6/scene8090.h"
#include "dashwick/rooms/chapter6/scene8100.h"
#include "dashwick/rooms/chapter6/scene8130.h"
#include "dashwick/rooms/chapter6/scene8180.h"
#include "dashwick/rooms/chapter6/scene8190.h"
#include "dashwick/rooms/chapter6/scene8200.h"
#include "dashwick/rooms/chapter6/scene8210.h"
#include "dashwick/rooms/chapter6/scene8220.h"
#include "dashwick/rooms/chapter6/scene8226.h"
#include "dashwick/rooms/chapter6/scene8230.h"
#include "dashwick/rooms/chapter6/scene8240.h"
#include "dashwick/rooms/chapter6/scene8260.h"
#include "dashwick/rooms/chapter6/scene8263.h"
#include "dashwick/rooms/chapter6/scene8290.h"
#include "dashwick/rooms/chapter6/scene8300.h"
#include "dashwick/rooms/chapter6/scene8350.h"
#include "dashwick/rooms/chapter6/scene8370.h"
#include "dashwick/rooms/chapter6/scene8380.h"
#include "dashwick/rooms/chapter6/scene8400.h"
#include "dashwick/rooms/chapter6/scene8410.h"
#include "dashwick/rooms/chapter6/scene8420.h"

namespace Velmora {
namespace Dashwick {

// Every playable room has its own class on the room base, with its own header above.
#define DASHWICK_OWN_ROOMS(X) \
	X(2020) X(2060) X(2080) X(4030) X(4050) X(4060) X(4070) X(4090) X(4100) X(4140) X(5010) X(5020) X(5050) \
	X(5060) X(5070) X(5080) X(5100) X(5110) X(5130) X(5140) X(5160) X(5170) X(6030) X(6080) X(6090) X(6130) \
	X(6180) X(6190) X(6200) X(6210) X(6220) X(6226) X(6240) X(6250) X(6260) X(6263) X(6270) X(6280) X(6290) \
	X(6300) X(6350) X(6370) X(6390) X(7010) X(7020) X(7030) X(7040) X(7050) X(8090) X(8100) X(8130) X(8180) \
	X(8190) X(8200) X(8210) X(8220) X(8226) X(8230) X(8240) X(8260) X(8263) X(8290) X(8300) X(8350) X(8370) \
	X(8380) X(8400) X(8410) X(8420)

} // namespace Dashwick
} // namespace Velmora

#endif
