/*
 * Checks that an error text gains a full stop unless it already ends in one or in a closing
 * bracket.
 */
#include "files/MessageText.h"

#include <gtest/gtest.h>

TEST(MessageText, ErrorTextsGetAFullStopWhenTheyEndAfterIt) {
    EXPECT_EQ(WithFullStop("Stream write error"), "Stream write error.");
    EXPECT_EQ(WithFullStop("List index out of bounds (0)"), "List index out of bounds (0)");
    EXPECT_EQ(WithFullStop("done."), "done.");
    EXPECT_EQ(WithFullStop("Cannot open file \"a\". No such file"), "Cannot open file \"a\". No such file.");
}
