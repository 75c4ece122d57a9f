#include "common/allocator.h"

#include "common/textconsole.h"

#include <cstdint>

namespace Common {

// 1 TiB where size_t has 64 bits. On 32-bit targets a quarter of the address
// space (1 GiB): a 3 GiB user space with the libraries mapped in its middle has
// no larger free block to count on, and a request for half of it (which
// PTRDIFF_MAX would let through) is as damaged as 1 TiB on a 64-bit machine.
#if SIZE_MAX > 0xffffffffu
const size_t kMaxAllocationBytes = (size_t)1 << 40;
#else
const size_t kMaxAllocationBytes = SIZE_MAX / 4;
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
