/*
 * Resizes a layer of 4 bytes per pixel with a separable bicubic or Lanczos filter in fixed-point
 * integers, and composites one layer over another. downscaleRgbaLayerInternal first classifies the
 * source, finding whether it is opaque and the box of its visible pixels. It then builds one
 * coefficient table per axis with precomputePillowCoefficients, runs horizontalPass into a Plane
 * as wide as the output and as tall as the source, and runs verticalPass into the result.
 * Non-opaque sources are filtered on premultiplied colour and divided back by alpha at the end,
 * while opaque ones get alpha forced to 255. The per-row spans from the horizontal pass tell the
 * vertical pass which columns can be non-zero.
 */
#include "translation/rgba_layer.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

namespace Olm {

namespace {

// Added to every sum before clip8 shifts it down, so results round to nearest instead of
// truncating: with 22 fraction bits, 1 << 21 is one half.
constexpr int32 kRoundingHalf = 1 << (kPillowPrecisionBits - 1);

// Cubic convolution kernel with a = -0.5, non-zero only for |x| < 2; it gives 1 at 0 and 0 at ±1,
// so whole-pixel positions reproduce the source exactly.
double bicubicFilter(double x) {
	const double a = -0.5;
	const double t = std::fabs(x);
	if (t < 1.0)
		return ((a + 2.0) * t - (a + 3.0)) * t * t + 1.0;
	if (t < 2.0)
		return (((t - 5.0) * t + 8.0) * t - 4.0) * a;
	return 0.0;
}

// Divides by zero at x = 0; lanczosFilter returns before calling it there.
double sinc(double x) {
	const double pi = 3.141592653589793;
	const double px = x * pi;
	return std::sin(px) / px;
}

// Three-lobe Lanczos window, sinc(x) * sinc(x / 3), which is 1 at the centre and 0 outside (-3,
// 3).
double lanczosFilter(double x) {
	if (x == 0.0)
		return 1.0;
	if (x <= -3.0 || x >= 3.0)
		return 0.0;
	return sinc(x) * sinc(x / 3.0);
}

// Drops the 22 fraction bits; the clamp matters because the negative lobes of both kernels can
// push sums below 0 or above 255 next to sharp edges.
byte clip8(int32 sum) {
	const int32 value = sum >> kPillowPrecisionBits;
	return (byte)std::clamp(value, 0, 255);
}

/** alpha * c / 255 rounded, as the premultiplication does it. */
byte premultiply(byte colour, byte alpha) {
	// Example: colour 100 at alpha 128 gives t = 12928, then (12928 + 50) >> 8 = 50, which is 100
	// * 128 / 255 = 50.2 rounded; colour 255 at alpha 255 stays 255.
	const uint32 t = (uint32)alpha * colour + 128;
	return (byte)((t + (t >> 8)) >> 8);
}

// One axis's table as precomputePillowCoefficients fills it: bounds holds a (first source index,
// tap count) pair per output index, and weights holds ksize entries per output index.
struct AxisCoefficients {
	Common::Array<int> bounds;
	Common::Array<int> weights;
	int ksize = 0;

	int first(int index) const { return bounds[2 * index]; }
	int taps(int index) const { return bounds[2 * index + 1]; }
	const int *weightsOf(int index) const { return &weights[(size_t)index * ksize]; }
	/** Whether the source window of output `index` meets [lo, hi] (inclusive). */
	bool meets(int index, int lo, int hi) const {
		return first(index) <= hi && first(index) + taps(index) > lo;
	}
};

/** The span of output indexes whose windows meet [lo, hi]; empty when `end` <= `begin`. */
struct OutputSpan {
	int begin = 0;
	int end = 0;
	bool empty() const { return end <= begin; }
	void unite(const OutputSpan &o) {
		if (o.empty())
			return;
		if (empty()) {
			*this = o;
			return;
		}
		begin = std::min(begin, o.begin);
		end = std::max(end, o.end);
	}
};

OutputSpan outputSpanMeeting(const AxisCoefficients &axis, int outSize, int lo, int hi) {
	// The windows move forward with the output index, so the span is contiguous.
	OutputSpan span;
	// First skips outputs whose window ends before lo, then takes outputs for as long as their
	// windows meet the range; when the first remaining window starts past hi, both loops stop at
	// once and the span is empty.
	int index = 0;
	while (index < outSize && !axis.meets(index, lo, hi) && axis.first(index) + axis.taps(index) <= lo)
		++index;
	span.begin = index;
	while (index < outSize && axis.meets(index, lo, hi))
		++index;
	span.end = index;
	return span;
}

/** A 4-channel 8-bit image in plain rows, the passes' working form. */
struct Plane {
	int width = 0;
	int height = 0;
	std::vector<byte> bytes;

	Plane(int w, int h) : width(w), height(h), bytes((size_t)w * h * 4, 0) {}
	byte *row(int y) { return &bytes[(size_t)y * width * 4]; }
	const byte *row(int y) const { return &bytes[(size_t)y * width * 4]; }
};

// Result of classify: opaque only when every row has every alpha byte at 255; the box is
// meaningful only when anyVisible is set.
struct SourceShape {
	bool opaque = true;
	bool anyVisible = false;
	int left = 0, top = 0, right = -1, bottom = -1; // inclusive box of non-transparent pixels
};

// Scans the alpha bytes row by row. A row with no visible pixel makes the layer non-opaque and
// stays out of the box; for the other rows, the first and last non-zero alpha widen left and
// right, and top and bottom follow. Once a row is found not fully opaque, the AND over each later
// row is skipped.
SourceShape classify(const Graphics::Surface &src) {
	SourceShape shape;
	int left = src.w, right = -1, top = src.h, bottom = -1;
	bool opaque = true;
	for (int y = 0; y < src.h; ++y) {
		const byte *alpha = (const byte *)src.getBasePtr(0, y) + 3;
		int first = 0;
		while (first < src.w && alpha[4 * first] == 0)
			++first;
		if (first == src.w) {
			opaque = false;
			continue;
		}
		int last = src.w - 1;
		// This cannot run below 0, because the row has a visible pixel at `first`.
		while (alpha[4 * last] == 0)
			--last;
		if (opaque) {
			byte all = 255;
			for (int x = 0; x < src.w; ++x)
				all &= alpha[4 * x];
			opaque = all == 255;
		}
		left = std::min(left, first);
		right = std::max(right, last);
		top = std::min(top, y);
		bottom = y;
	}
	shape.opaque = opaque;
	shape.anyVisible = right >= 0;
	shape.left = left;
	shape.right = right;
	shape.top = top;
	shape.bottom = bottom;
	return shape;
}

/**
 * One opaque source row through the horizontal filter. Runs of equal pixels
 * are summed at once with prefix sums of the weights: run length times weight
 * sum times value equals the tap-by-tap sum in integer arithmetic.
 */
void resampleOpaqueRow(const byte *in, int inWidth, byte *out, int outWidth, const AxisCoefficients &axis,
                       std::vector<int> &runEnd, std::vector<int32> &prefix) {
	// runEnd[x] is one past the end of the run of equal colours that starts at x, ignoring alpha,
	// built right to left; for example, colours A A B give runEnd = {2, 2, 3}.
	for (int x = inWidth - 1; x >= 0; --x) {
		const bool sameAsNext = x + 1 < inWidth && std::memcmp(in + 4 * x, in + 4 * (x + 1), 3) == 0;
		runEnd[x] = sameAsNext ? runEnd[x + 1] : x + 1;
	}
	for (int xx = 0; xx < outWidth; ++xx) {
		const int first = axis.first(xx);
		const int taps = axis.taps(xx);
		const int *k = axis.weightsOf(xx);
		// prefix[j] sums the first j weights, so the run [x, runStop) gets weight prefix[runStop -
		// first] - prefix[x - first].
		prefix[0] = 0;
		for (int j = 0; j < taps; ++j)
			prefix[j + 1] = prefix[j] + k[j];
		int32 sum[3] = {kRoundingHalf, kRoundingHalf, kRoundingHalf};
		int x = first;
		const int end = first + taps;
		while (x < end) {
			const int runStop = std::min(runEnd[x], end);
			const int32 weight = prefix[runStop - first] - prefix[x - first];
			for (int c = 0; c < 3; ++c)
				sum[c] += in[4 * x + c] * weight;
			x = runStop;
		}
		byte *px = out + 4 * xx;
		for (int c = 0; c < 3; ++c)
			px[c] = clip8(sum[c]);
		// The source is opaque, so alpha is written as 255 and never filtered.
		px[3] = 255;
	}
}

/** Sums four channels of `taps` pixels `stride` bytes apart; the channels must be premultiplied. */
void sumPremultiplied(const byte *in, size_t stride, int taps, const int *k, byte *out) {
	int32 sum[4] = {kRoundingHalf, kRoundingHalf, kRoundingHalf, kRoundingHalf};
	for (int j = 0; j < taps; ++j) {
		const byte *px = in + stride * j;
		for (int c = 0; c < 4; ++c)
			sum[c] += px[c] * k[j];
	}
	for (int c = 0; c < 4; ++c)
		out[c] = clip8(sum[c]);
}

/**
 * Horizontal pass. Returns, per source row, the span of output columns that
 * were computed (the others stay 0). Rows outside the visible box, and
 * columns whose windows miss a row's visible pixels, sum to 0 and are skipped;
 * a row equal to the one before reuses its result.
 */
std::vector<OutputSpan> horizontalPass(const Graphics::Surface &src, const SourceShape &shape,
                                       const AxisCoefficients &axis, Plane &temp) {
	// Spans start empty, so rows that are never computed contribute no columns to the vertical
	// pass.
	std::vector<OutputSpan> spans(src.h);
	const size_t rowBytes = (size_t)src.w * 4;
	std::vector<byte> premultiplied(rowBytes, 0);
	std::vector<int> runEnd(src.w);
	std::vector<int32> prefix(axis.ksize + 1);

	// A source with transparent edges needs only the rows inside its visible box; the remaining
	// rows of temp keep the zeros they got from the Plane constructor.
	const int firstRow = shape.opaque ? 0 : shape.top;
	const int lastRow = shape.opaque ? src.h - 1 : shape.bottom;
	for (int y = firstRow; y <= lastRow; ++y) {
		const byte *in = (const byte *)src.getBasePtr(0, y);
		byte *out = temp.row(y);
		// An identical source row gives an identical output row, so the previous result and its
		// span are copied instead of being filtered again.
		if (y > firstRow && std::memcmp(in, src.getBasePtr(0, y - 1), rowBytes) == 0) {
			std::memcpy(out, temp.row(y - 1), (size_t)temp.width * 4);
			spans[y] = spans[y - 1];
			continue;
		}
		if (shape.opaque) {
			resampleOpaqueRow(in, src.w, out, temp.width, axis, runEnd, prefix);
			spans[y] = {0, temp.width};
			continue;
		}

		// Narrows the row to its own first and last visible pixels inside the box; a row with none
		// keeps an empty span and an all-zero output row.
		int rowFirst = shape.left;
		while (rowFirst <= shape.right && in[4 * rowFirst + 3] == 0)
			++rowFirst;
		if (rowFirst > shape.right)
			continue;
		int rowLast = shape.right;
		while (in[4 * rowLast + 3] == 0)
			--rowLast;
		for (int x = rowFirst; x <= rowLast; ++x) {
			const byte *px = in + 4 * x;
			byte *pm = &premultiplied[4 * x];
			for (int c = 0; c < 3; ++c)
				pm[c] = premultiply(px[c], px[3]);
			pm[3] = px[3];
		}
		const OutputSpan span = outputSpanMeeting(axis, temp.width, rowFirst, rowLast);
		for (int xx = span.begin; xx < span.end; ++xx) {
			// Taps outside [rowFirst, rowLast] add nothing.
			const int lo = std::max(axis.first(xx), rowFirst);
			const int hi = std::min(axis.first(xx) + axis.taps(xx), rowLast + 1);
			sumPremultiplied(&premultiplied[4 * lo], 4, hi - lo, axis.weightsOf(xx) + (lo - axis.first(xx)),
			                 out + 4 * xx);
		}
		spans[y] = span;
		// Clears only the stretch that was premultiplied, so the buffer is all zero again before
		// the next row.
		std::memset(&premultiplied[4 * rowFirst], 0, (size_t)(rowLast - rowFirst + 1) * 4);
	}
	return spans;
}

/**
 * Vertical pass, one output row at a time: the taps' rows are added whole
 * into a row of sums, so the temporary is read in memory order.
 */
void verticalPass(const Plane &temp, const std::vector<OutputSpan> &rowSpans, const SourceShape &shape,
                  const AxisCoefficients &axis, Graphics::Surface &dst) {
	// Only output rows whose windows meet the source rows the horizontal pass could fill are
	// computed; the other rows of dst are left as create() made them.
	const int firstRow = shape.opaque ? 0 : shape.top;
	const int lastRow = shape.opaque ? temp.height - 1 : shape.bottom;
	const OutputSpan rows = outputSpanMeeting(axis, dst.h, firstRow, lastRow);
	std::vector<int32> sums((size_t)temp.width * 4);
	for (int yy = rows.begin; yy < rows.end; ++yy) {
		const int first = axis.first(yy);
		const int taps = axis.taps(yy);
		const int *k = axis.weightsOf(yy);
		OutputSpan columns;
		for (int j = 0; j < taps; ++j)
			columns.unite(rowSpans[first + j]);
		if (columns.empty())
			continue;
		const size_t begin = (size_t)columns.begin * 4;
		const size_t end = (size_t)columns.end * 4;
		// Only the [begin, end) part of sums is reset, since nothing outside it is read below.
		std::fill(sums.begin() + begin, sums.begin() + end, kRoundingHalf);
		for (int j = 0; j < taps; ++j) {
			const byte *in = temp.row(first + j);
			const int32 weight = k[j];
			for (size_t i = begin; i < end; ++i)
				sums[i] += in[i] * weight;
		}
		byte *out = (byte *)dst.getBasePtr(0, yy);
		for (size_t i = begin; i < end; i += 4) {
			byte *px = out + i;
			for (int c = 0; c < 4; ++c)
				px[c] = clip8(sums[i + c]);
			if (shape.opaque) {
				px[3] = 255;
				continue;
			}
			// Undoes the premultiplication. For example, a premultiplied 50 at alpha 128 becomes
			// 50 * 255 / 128 = 99; alpha 0 keeps its zeros and alpha 255 needs no change.
			const byte alpha = px[3];
			if (alpha == 0 || alpha == 255)
				continue;
			for (int c = 0; c < 3; ++c)
				px[c] = (byte)std::min(255, (px[c] * 255) / alpha);
		}
	}
}

} // namespace

SurfacePtr createSurface(int width, int height, const Graphics::PixelFormat &format) {
	SurfacePtr surface(new Graphics::Surface());
	surface->create((uint16)width, (uint16)height, format);
	return surface;
}

SurfacePtr copySurface(const Graphics::Surface &src) {
	SurfacePtr surface(new Graphics::Surface());
	surface->copyFrom(src);
	return surface;
}

// Example: 8 source pixels to 4 outputs with bicubic gives scale 2, so the kernel is stretched to
// support 4 and ksize = 4 * 2 + 1 = 9. Output 0 has centre 1.0 and a window from max((int)-2.5, 0)
// = 0 to min((int)5.5, 8) = 5, so it has 5 taps sampled at (j - 0.5) / 2. When enlarging, scale is
// below 1 and filterScale stays 1, so the kernel is never narrowed.
int precomputePillowCoefficients(int inSize, float in0, float in1, int outSize, bool lanczos,
                                 Common::Array<int> &bounds, Common::Array<int> &weights) {
	const double filterSupport = lanczos ? 3.0 : 2.0;
	const double scale = ((double)in1 - (double)in0) / outSize;
	const double filterScale = scale > 1.0 ? scale : 1.0;
	const double support = filterSupport * filterScale;
	const int ksize = (int)std::ceil(support) * 2 + 1;

	bounds.resize((size_t)outSize * 2);
	weights.resize((size_t)outSize * ksize);
	std::vector<double> taps(ksize);
	for (int xx = 0; xx < outSize; ++xx) {
		const double center = in0 + (xx + 0.5) * scale;
		const double inverseScale = 1.0 / filterScale;
		const int first = std::max((int)(center - support + 0.5), 0);
		const int end = std::min((int)(center + support + 0.5), inSize);
		const int count = std::clamp(end - first, 0, ksize);
		double total = 0.0;
		for (int j = 0; j < count; ++j) {
			const double x = (first + j - center + 0.5) * inverseScale;
			taps[j] = lanczos ? lanczosFilter(x) : bicubicFilter(x);
			total += taps[j];
		}
		int *k = &weights[(size_t)xx * ksize];
		for (int j = 0; j < ksize; ++j) {
			if (j >= count) {
				k[j] = 0;
				continue;
			}
			// Weights are normalised to a sum near 1 << 22 and rounded half away from zero, so a
			// flat input keeps its value; a zero total is not divided by.
			const double w = (total != 0.0 ? taps[j] / total : taps[j]) * (double)(1 << kPillowPrecisionBits);
			k[j] = w < 0.0 ? (int)(w - 0.5) : (int)(w + 0.5);
		}
		bounds[2 * xx] = first;
		bounds[2 * xx + 1] = count;
	}
	return ksize;
}

Graphics::Surface *downscaleRgbaLayerInternal(const Graphics::Surface &src, int width, int height, bool lanczos) {
	if (width < 1 || height < 1 || width > 32767 || height > 32767 || src.format.bytesPerPixel != 4)
		return nullptr;
	Graphics::Surface *result = new Graphics::Surface();
	result->create((uint16)width, (uint16)height, src.format);
	// A source without pixels, or with no visible pixel, returns the new surface untouched.
	if (src.w <= 0 || src.h <= 0 || !src.getPixels())
		return result;

	const SourceShape shape = classify(src);
	if (!shape.anyVisible)
		return result;

	AxisCoefficients xAxis, yAxis;
	xAxis.ksize = precomputePillowCoefficients(src.w, 0.0f, (float)src.w, width, lanczos, xAxis.bounds, xAxis.weights);
	yAxis.ksize = precomputePillowCoefficients(src.h, 0.0f, (float)src.h, height, lanczos, yAxis.bounds, yAxis.weights);

	// The intermediate is the output width by the full source height, because the vertical pass
	// still has to reduce the height.
	Plane temp(width, src.h);
	const std::vector<OutputSpan> rowSpans = horizontalPass(src, shape, xAxis, temp);
	verticalPass(temp, rowSpans, shape, yAxis, *result);
	return result;
}

Graphics::Surface *downscaleRgbaLayerBicubic(const Graphics::Surface &src, int width, int height) {
	return downscaleRgbaLayerInternal(src, width, height, false);
}

Graphics::Surface *downscaleRgbaLayerLanczos(const Graphics::Surface &src, int width, int height) {
	return downscaleRgbaLayerInternal(src, width, height, true);
}

// A source pixel with alpha 0 leaves dst as it is, one with alpha 255 replaces dst with alpha 255,
// and any other alpha blends the two over the region where both surfaces overlap.
void alphaCompositeRgbaLayer(Graphics::Surface &dst, const Graphics::Surface &src) {
	const int width = std::min(dst.w, src.w);
	const int height = std::min(dst.h, src.h);
	for (int y = 0; y < height; ++y) {
		for (int x = 0; x < width; ++x) {
			byte sa, sr, sg, sb;
			src.format.colorToARGB(src.getPixel(x, y), sa, sr, sg, sb);
			if (sa == 0)
				continue;
			if (sa == 255) {
				dst.setPixel(x, y, dst.format.ARGBToColor(255, sr, sg, sb));
				continue;
			}
			byte da, dr, dg, db;
			dst.format.colorToARGB(dst.getPixel(x, y), da, dr, dg, db);
			const uint32 blend = (uint32)da * (255 - sa);
			const uint32 outA255 = (uint32)sa * 255 + blend;
			// coef1 and coef2 are the source's and the destination's shares in fixed point, where
			// 32640 is the whole (8323200 = 255 * 32640). Example: sa = 128 over da = 255 gives
			// blend = 32385, outA255 = 65025, coef1 = 16384 and coef2 = 16256, and a comes out as
			// 255.
			const uint32 coef1 = (uint32)sa * 8323200u / outA255;
			const uint32 coef2 = 32640u - coef1;
			auto channel = [&](byte s, byte d) {
				const uint32 t = s * coef1 + d * coef2 + 16384;
				// (t + (t >> 8)) >> 15 approximates t / 32640, and the 16384 added above makes it
				// round to nearest.
				return (byte)(((t + (t >> 8)) >> 15) & 255);
			};
			const uint32 u = outA255 + 128;
			const byte a = (byte)(((u + (u >> 8)) >> 8) & 255);
			dst.setPixel(x, y, dst.format.ARGBToColor(a, channel(sr, dr), channel(sg, dg), channel(sb, db)));
		}
	}
}

} // namespace Olm
