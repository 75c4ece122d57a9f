#ifndef COMMON_RATIONAL_H
#define COMMON_RATIONAL_H

#include "common/types.h"

#include <numeric>

namespace Common {

/**
 * An exact fraction num / den, kept in lowest terms with a positive
 * denominator. Film frame rates such as 30000/1001 need it: a float would
 * drift over a long film.
 */
class Rational {
public:
	constexpr Rational() = default;
	constexpr Rational(int num) : _num(num) {}
	/** `den` 0 gives 0 (a rate nobody can use rather than a division by zero). */
	constexpr Rational(int num, int den) : _num(num), _den(den) { normalize(); }

	constexpr int getNumerator() const { return _num; }
	constexpr int getDenominator() const { return _den; }

	/** num / den truncated toward zero. */
	constexpr int toInt() const { return _num / _den; }
	constexpr double toDouble() const { return (double)_num / _den; }

	constexpr Rational getInverse() const { return Rational(_den, _num); }

	constexpr bool operator==(const Rational &r) const { return _num == r._num && _den == r._den; }
	constexpr bool operator!=(const Rational &r) const { return !(*this == r); }
	constexpr bool operator<(const Rational &r) const { return (int64)_num * r._den < (int64)r._num * _den; }
	constexpr bool operator>(const Rational &r) const { return r < *this; }
	constexpr bool operator<=(const Rational &r) const { return !(r < *this); }
	constexpr bool operator>=(const Rational &r) const { return !(*this < r); }

private:
	constexpr void normalize() {
		if (_den == 0) {
			_num = 0;
			_den = 1;
			return;
		}
		if (_den < 0) {
			_num = -_num;
			_den = -_den;
		}
		const int g = std::gcd(_num, _den);
		if (g > 1) {
			_num /= g;
			_den /= g;
		}
	}

	int _num = 0;
	int _den = 1;
};

} // namespace Common

#endif
