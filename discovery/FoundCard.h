#pragma once

#include <cstdint>
#include <string>

class CardStore;

// What became of a found card put on the card list.
enum class AddOutcome { Added, AlreadyListed, WriteFailed };

// Puts a card found at ipText with typeCode on the card list as the card list's Add
// does: the model of the type code's family (the first model when it names none),
// network, port 5005, that address; refused when a listed card has the address.
AddOutcome AddFoundCard(CardStore& store, std::int32_t typeCode, const std::string& ipText);
