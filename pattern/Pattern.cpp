/*
 * Fills a run of patterns with copies of one default pattern.
 */
#include "Pattern.h"

#include <algorithm>

namespace kestovan
{
void fillDefaultPatterns (Pattern* patterns, std::size_t count)
{
    std::fill_n (patterns, count, Pattern {});
}
} // namespace kestovan
