#include "model/Records.h"

void CopyAssignMoldRecord(MoldRecord& target, const MoldRecord& source)
{
    target = source;
}

void CopyAssignArmModel(ArmModel& target, const ArmModel& source)
{
    target = source;
}
