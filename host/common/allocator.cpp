#include "common/allocator.h"

#include "common/textconsole.h"

#include <cstdint>

namespace Common {

// 1 TiB where size_t has 64 bits; on 32-bit targets (where 1 << 40 does not
// fit) the largest object the address space can hold.
#if SIZE_MAX > 0xffffffffu
const size_t kMaxAllocationBytes = (size_t)1 << 40;
#else
const size_t kMaxAllocationBytes = (size_t)PTRDIFF_MAX;
#endif

void allocationFailed(size_t bytes) {
	// The text is fixed by the plug-ins; the count is printed at full width so
	// that 64-bit requests are not shown truncated.
	error("Common::Array: failure to allocate %llu bytes", (unsigned long long)bytes);
}

void *allocateStorage(size_t count, size_t elemSize, size_t align) {
	if (elemSize != 0 && count > SIZE_MAX / elemSize)
		allocationFailed(SIZE_MAX);
	size_t bytes = count * elemSize;
	if (bytes > kMaxAllocationBytes)
		allocationFailed(bytes);
	// operator new(0) still hands back a unique pointer, which keeps callers simple.
	void *ptr;
	if (align > __STDCPP_DEFAULT_NEW_ALIGNMENT__)
		ptr = ::operator new(bytes, std::align_val_t(align), std::nothrow);
	else
		ptr = ::operator new(bytes, std::nothrow);
	if (!ptr)
		allocationFailed(bytes);
	return ptr;
}

void freeStorage(void *ptr, size_t align) {
	if (!ptr)
		return;
	if (align > __STDCPP_DEFAULT_NEW_ALIGNMENT__)
		::operator delete(ptr, std::align_val_t(align));
	else
		::operator delete(ptr);
}

} // namespace Common
