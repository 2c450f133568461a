#pragma once

// The application whose library makes the demo replicants; their archives
// name it in "add_on".
#define DEMO_REPLICANTS_SIGNATURE "application/x-vnd.tamo-DemoReplicants"
