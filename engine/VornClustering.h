// The clustering engine: cluster trees over an abstract point provider, the distance matrix,
// k-means, hierarchical and quality-threshold clustering, and the quality indices.
#pragma once

#include "engine/VornBaseClustering.h"
#include "engine/VornCluster.h"
#include "engine/VornFastList.h"
#include "engine/VornHierarchicalClustering.h"
#include "engine/VornKMeansClustering.h"
#include "engine/VornMatrix.h"
#include "engine/VornQTClustering.h"
