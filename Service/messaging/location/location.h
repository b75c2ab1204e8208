#pragma once

// GPS and location: the receiver's modes, its status and position, auto-sensing, and the assistance data
// that the service fetches for it.

namespace trv {

class CCore;
struct Catalog;

void AddLocation(CCore& core);

// One for each file of commands.
void AddGpsMode(Catalog& catalog);
void AddGpsQueries(Catalog& catalog);
void AddGpsAutoSensing(CCore& core);
void AddSuplConfig(Catalog& catalog);
void AddAssistanceData(CCore& core);
void AddLongTermOrbits(CCore& core);

}  // namespace trv
