/*
 * Checks the readers that take one value by key from a JSON object and return a caller's default,
 * or an empty optional for objects and arrays, when the value does not fit.
 */
#include "model/JsonReaders.h"

#include <QJsonDocument>

#include <gtest/gtest.h>

namespace {

// Text that does not parse, or is not an object, gives an empty object, so a typo in a sample
// shows up as defaults and not as an error.
QJsonObject Parse(const char* text)
{
    return QJsonDocument::fromJson(QByteArray(text)).object();
}

}  // namespace

// Every kind mismatch gives the default; numbers written as strings are not numbers, and an integer
// is never rounded or clamped into another one.
TEST(JsonReaders, ReadersTakeOnlyTheirOwnKind)
{
    // The value of "big" is a whole number but exceeds the 32-bit maximum of 2147483647. Lengths
    // are written in millimetres and read as micrometres, so 12.5 becomes 12500.
    const QJsonObject args = Parse(R"({"n":5,"s":"5","f":2.5,"big":3000000000,"b":true,"len":12.5,
        "lenS":"12.5","exp":1e30,"o":{"a":1},"arr":[500,"x",1200.5,null],"neg":-3,"negf":-3.9})");
    const QJsonObject none;
    EXPECT_EQ(JsonGetInt(args, "n", -1), 5);
    EXPECT_EQ(JsonGetInt(args, "s", -1), -1);
    EXPECT_EQ(JsonGetInt(args, "f", -1), -1);
    EXPECT_EQ(JsonGetInt(args, "big", -1), -1);
    EXPECT_EQ(JsonGetInt(args, "neg", 0), -3);
    EXPECT_EQ(JsonGetInt(args, "negf", 0), 0);
    EXPECT_EQ(JsonGetInt(none, "n", 7), 7);
    EXPECT_DOUBLE_EQ(JsonGetDouble(args, "f", 0), 2.5);
    EXPECT_DOUBLE_EQ(JsonGetDouble(args, "s", 9), 9);
    EXPECT_TRUE(JsonGetBool(args, "b", false));
    EXPECT_FALSE(JsonGetBool(args, "n", false));
    EXPECT_EQ(JsonGetLengthUm(args, "len", -1), 12500);
    EXPECT_EQ(JsonGetLengthUm(args, "lenS", -1), -1);
    EXPECT_EQ(JsonGetLengthUm(args, "exp", -1), -1);  // out of the length range
    EXPECT_EQ(JsonGetLengthUm(args, "missing", -1), -1);
    // The string reader is more lenient: numbers, booleans and objects are turned into their JSON
    // text, and the default is left for the missing key.
    EXPECT_EQ(JsonGetString(args, "s", "d"), "5");
    EXPECT_EQ(JsonGetString(args, "n", "d"), "5");
    EXPECT_EQ(JsonGetString(args, "b", "d"), "true");
    EXPECT_EQ(JsonGetString(args, "o", "d"), R"({"a":1})");
    EXPECT_EQ(JsonGetString(args, "missing", "d"), "d");
    EXPECT_TRUE(JsonGetObject(args, "o").has_value());
    EXPECT_FALSE(JsonGetObject(args, "arr").has_value());
    EXPECT_FALSE(JsonGetObject(none, "o").has_value());
    const std::optional<QJsonArray> array = JsonGetArray(args, "arr");
    ASSERT_TRUE(array.has_value());
    // Entries that are not numbers are dropped without a placeholder, so positions in the result
    // can differ from those in the source: 1200.5 moves from 2 to 1.
    EXPECT_EQ(JsonGetLengthArray(*array), (std::vector<Length>{500000, 1200500}));
    EXPECT_FALSE(JsonGetArray(args, "o").has_value());
}
