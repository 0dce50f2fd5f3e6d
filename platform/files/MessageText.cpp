/*
 * Compares the last byte as unsigned, so that bytes above 0x7F sort after ".".
 */
#include "files/MessageText.h"

std::string WithFullStop(std::string Message) {
    if (!Message.empty() && static_cast<unsigned char>(Message.back()) > '.')
        Message += '.';
    return Message;
}
