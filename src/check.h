// Independent validation of a solution against its graph.
#pragma once
