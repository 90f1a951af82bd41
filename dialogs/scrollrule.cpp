// SPDX-License-Identifier: MIT

#include "dialogs/scrollrule.h"

bool ApplyScrollRule(const ScrollRule* rules, int count, UINT scrollCode, WORD position, int16_t current,
                     int16_t* value)
{
    for (int i = 0; i < count; ++i) {
        const ScrollRule& rule = rules[i];
        if (rule.code != scrollCode)
            continue;
        switch (rule.move) {
        case ScrollMove::Thumb:
            // The bar maps the thumb into its range; the value is taken as it
            // comes, with no range test.
            *value = (int16_t)position;
            return true;
        case ScrollMove::Step: {
            bool atLimit = rule.delta < 0 ? current <= rule.threshold : current >= rule.threshold;
            *value = atLimit ? rule.atLimit : (int16_t)(current + rule.delta);
            return *value != ScrollRefused;
        }
        case ScrollMove::None: return false;
        }
    }
    return false;
}
