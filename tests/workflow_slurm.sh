#!/usr/bin/env bash
# Runs the workflow through a real single-node Slurm cluster, started here
# and stopped by PID, with the Slurm command the README shows: every part
# and the merge must run as Slurm jobs (the cluster's job log says so), and
# the merged report must equal a single run; each part job asks for and
# runs the threads setting's CPUs. Skipped (77) when Slurm,
# munge or snakemake is missing or this is not root, unless
# PAIRHUNT_REQUIRE_ALL is set.
#   tests/workflow_slurm.sh SOURCE_DIR PAIRHUNT_BINARY
set -euo pipefail
src=$1
bin=$2
missing=""
for c in snakemake slurmctld slurmd munged sbatch; do command -v "$c" >/dev/null 2>&1 || missing="$missing $c"; done
[ "$(id -u)" -eq 0 ] || missing="$missing root"
if [ -n "$missing" ]; then
    echo "cannot start a Slurm cluster, missing:$missing (scripts/install-deps --workflow, as root)"
    [ -n "${PAIRHUNT_REQUIRE_ALL:-}" ] && exit 1
    exit 77
fi
tmp=$(mktemp -d)
cleanup() { "$src/tests/slurm_cluster.sh" stop "$tmp/cluster"; rm -rf "$tmp"; }
trap cleanup EXIT
mkdir "$tmp/cluster" "$tmp/run"
SLURM_CONF=$("$src/tests/slurm_cluster.sh" start "$tmp/cluster")
export SLURM_CONF

# The README's Slurm command for Snakemake 7: its --cluster-sync argument,
# word for word.
submit=$(sed -n 's/^ *--cluster-sync "\(sbatch [^"]*\)".*/\1/p' "$src/README.md" | head -1)
[ -n "$submit" ] || { echo "README.md shows no --cluster-sync command"; exit 1; }
a=$src/examples/genome_a.txt
b=$src/examples/genome_b.txt
cd "$tmp/run"
snakemake -s "$src/workflow/Snakefile" --jobs 10 --cluster-sync "$submit" --quiet \
    --config first="$a" second="$b" mld=20 parts=3 target_parts=2 runtime=5 merge_runtime=5 threads=2 \
             'extra=["--verbose"]' pairhunt="$bin" out=results >"$tmp/log" 2>&1 || { cat "$tmp/log" "$tmp/cluster/slurmctld.log"; exit 1; }
"$bin" "$a" "$b" 20 > "$tmp/single"
cmp "$tmp/single" results/report.txt
# Each part asked Slurm for the threads setting's CPUs and ran that many.
completed=$(grep -c 'Name=pairhunt-part .*JobState=COMPLETED.*ProcCnt=2 ' "$tmp/cluster/jobcomp.log" || true)
merged=$(grep -c 'Name=pairhunt-merge .*JobState=COMPLETED' "$tmp/cluster/jobcomp.log" || true)
if [ "$completed" -ne 6 ] || [ "$merged" -ne 1 ]; then
    echo "expected 6 part jobs and 1 merge job in Slurm's job log, found $completed and $merged:"
    cat "$tmp/cluster/jobcomp.log"
    exit 1
fi
for log in results/logs/part_*_*.log; do
    grep -q 'kernel .*, 2 threads' "$log" || { echo "$log: not 2 threads"; cat "$log"; exit 1; }
done
echo "workflow on Slurm: 6 part jobs of 2 CPUs and the merge ran as Slurm jobs; the report equals a single run"
