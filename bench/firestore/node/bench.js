// Round trip of a write observed by a listener, with the official Node client on the emulator
// (FIRESTORE_EMULATOR_HOST). Prints "node_roundtrip_median_ms: X" and "node_roundtrip_p90_ms: Y".
'use strict';
process.env.METADATA_SERVER_DETECTION = 'none';
const { Firestore } = require('@google-cloud/firestore');

const projectId = process.env.KELVO_BENCH_PROJECT || 'kelvo-bench';
const warmup = Number(process.env.KELVO_BENCH_WARMUP || 20);
const rounds = Number(process.env.KELVO_BENCH_ROUNDS || 200);

function percentile(sorted, p) {
  return sorted[Math.min(sorted.length - 1, Math.floor(p * sorted.length))];
}

async function main() {
  const db = new Firestore({ projectId });
  const ref = db.doc('bench_node/doc');
  await ref.set({ i: -1 });
  let waiter = null;
  const unsubscribe = ref.onSnapshot((snapshot) => {
    const data = snapshot.data();
    if (waiter && data && data.i === waiter.i) {
      const w = waiter;
      waiter = null;
      w.resolve();
    }
  });
  const times = [];
  for (let i = 0; i < warmup + rounds; ++i) {
    const seen = new Promise((resolve) => { waiter = { i, resolve }; });
    const start = process.hrtime.bigint();
    await Promise.all([ref.set({ i }), seen]);
    const ms = Number(process.hrtime.bigint() - start) / 1e6;
    if (i >= warmup) times.push(ms);
  }
  unsubscribe();
  await db.terminate();
  times.sort((a, b) => a - b);
  console.log(`node_roundtrip_median_ms: ${percentile(times, 0.5).toFixed(3)}`);
  console.log(`node_roundtrip_p90_ms: ${percentile(times, 0.9).toFixed(3)}`);
}

main().catch((error) => { console.error(error); process.exit(1); });
